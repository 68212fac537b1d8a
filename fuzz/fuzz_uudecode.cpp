// uuencoded and xxencoded lines of a mail, one decoder per attachment: a line
// never gives more bytes than its room or than one line can hold.

#include "store/Uudecoder.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte: the room of the output (at times too small for a line).
    const size_t room = data[0] % (CUudecoder::MAX_LINE_BYTES + 8);
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    CUudecoder decoder;
    uint8_t out[CUudecoder::MAX_LINE_BYTES + 8];
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        const int n = decoder.UudecodeLine(line, out, room);
        if (n > static_cast<int>(CUudecoder::MAX_LINE_BYTES) || (n > 0 && static_cast<size_t>(n) > room))
            std::abort();
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return 0;
}
