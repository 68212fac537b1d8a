// What the host sends, as the receive path meets it: the telnet protocol's
// filter (options, subnegotiations, IAC IAC), then the receive conversion onto
// the terminal's lines and into the engine's text, block by block as the line
// delivers them. The output never passes its bound and ends with a 0 where
// room remains.

#include "FuzzSupport.h"
#include "patrol/ReceiveConversion.h"
#include "patrol/TelnetProtocol.h"
#include "store/TermRing.h"

#include <string>
#include <vector>

namespace {

class CQuietLine : public ITelnetLine {
public:
    bool SendTelnetBytes(const uint8_t*, size_t) override { return true; }
    void ShowTelnetLog(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzUiScope();
    if (size < 2)
        return 0;
    // The first byte: the output's room (small ones meet the bound) and the
    // length of the blocks the input is cut into.
    const size_t cap = 1 + (data[0] & 0x0F) * 64;
    const size_t block = 1 + (data[0] >> 4) * 37;
    const bool telnet = (data[1] & 1) != 0;
    data += 2;
    size -= 2;

    CTermRing ring(50);
    CReceiveConversion conversion(ring, nullptr);
    CQuietLine line;
    CTelnetProtocol protocol(line);
    protocol.SetLogging((size & 1) != 0);
    ReceiveHooks hooks;
    if (telnet)
        hooks.telnetFilter = [&](uint8_t b) { return protocol.TelnetFilter(b); };
    hooks.sendBytes = [](const uint8_t*, size_t) { return true; };
    hooks.bell = [] {};
    hooks.startTransfer = [] {};
    conversion.SetHooks(std::move(hooks));

    std::vector<char> out(cap + 1);
    for (size_t at = 0; at < size; at += block) {
        const size_t n = std::min(block, size - at);
        out[cap] = '#';
        const size_t made = conversion.ConvertReceived(out.data(), cap, data + at, n);
        if (made > cap || out[cap] != '#')
            std::abort();  // past the output's bound
        if (made < cap && out[made] != '\0')
            std::abort();
    }
    // Every screen line stays readable.
    for (int32_t row = 0; row < 50; ++row)
        (void)ring.GetTermLine(row);
    return 0;
}
