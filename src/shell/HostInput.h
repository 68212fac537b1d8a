#pragma once
// What the member types and sends at the terminal goes to the document's line
// here; tests put their own sink to see the bytes without a host.

#include <functional>
#include <string>

class CKavDoc;

using HostInputSink = std::function<bool(CKavDoc& doc, const std::string& bytes)>;

// True when the line took the bytes.
bool SendToHost(CKavDoc& doc, const std::string& bytes);
// An empty sink puts the document's line back.
void SetHostInputSink(HostInputSink sink);
