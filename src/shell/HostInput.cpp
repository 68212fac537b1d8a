/*
 * One sink shared by the whole program, empty at first, decides on each send whether bytes bypass
 * the document's SendBytes.
 */
#include "shell/HostInput.h"

#include "store/KavDoc.h"

namespace {

HostInputSink& Sink()
{
    static HostInputSink sink;
    return sink;
}

}  // namespace

bool SendToHost(CKavDoc& doc, const std::string& bytes)
{
    if (Sink())
        return Sink()(doc, bytes);
    return doc.SendBytes(bytes.data(), bytes.size());
}

void SetHostInputSink(HostInputSink sink)
{
    Sink() = std::move(sink);
}
