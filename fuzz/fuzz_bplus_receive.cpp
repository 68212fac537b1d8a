// The B-Plus engine's receiver fed whatever a host or the line could send. The
// input is a list of packets (each a length byte and its data), framed with
// sound checks and sequence numbers so that the fuzzer reaches the handling of
// their contents; a packet whose length byte has the top bit set goes out as
// raw line bytes instead. Whatever comes, nothing may appear outside the
// download folder, and with only framed packets a kept file holds only bytes
// that the host's data packets carried, in their order.

#include "FuzzSupport.h"
#include "common/BPlusHostFrames.h"
#include "patrol/BPlus.h"
#include "store/CommPort.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct HostBytes {
    std::string line;     // what goes on the line
    std::string payload;  // the data of every "N" packet in order
    bool raw = false;     // some bytes went out unframed
};

HostBytes Decode(const uint8_t* data, size_t size)
{
    HostBytes out;
    int sequence = 1;
    for (size_t i = 0; i < size;) {
        const uint8_t head = data[i++];
        const size_t n = std::min<size_t>(head & 0x7F, size - i);
        const std::string chunk(reinterpret_cast<const char*>(data + i), n);
        i += n;
        if (head & 0x80) {
            out.line += chunk;
            out.raw = true;
            continue;
        }
        out.line += BPlusHostFrame(sequence++, chunk);
        if (!chunk.empty() && chunk[0] == 'N')
            out.payload += chunk.substr(1);
    }
    return out;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzUiScope();
    if (size < 1)
        return 0;
    static const fs::path area = FuzzScratchFolder() + "/bplus";
    const fs::path folder = area / "download";
    fs::remove_all(area);
    fs::create_directories(folder);
    const bool resume = (data[0] & 1) != 0;
    if (data[0] & 2)  // an earlier partial download under the usual name
        std::ofstream(folder / "file.bin", std::ios::binary) << "old";
    const HostBytes host = Decode(data + 1, size - 1);
    if (host.line.size() > CommPort::STAGING_SIZE)
        return 0;

    CommPort port;
    port.m_bTelnet = true;
    port.m_bTransfer = true;
    {
        CSingleLock lock(port.m_csPort);
        std::memcpy(port.m_abStaging, host.line.data(), host.line.size());
        port.m_nStaged = static_cast<int32_t>(host.line.size());
        port.m_hRecvEvent.SetEvent();
    }
    TransferSetup setup;
    setup.downloadFolder = folder.string();
    setup.resume = resume;
    setup.packetTimeoutMs = 1;
    setup.commandTimeoutMs = 1;
    setup.socketSend = [](const uint8_t*, size_t) { return true; };
    setup.notify = [](WPARAM, LPARAM) -> LRESULT { return 1; };
    {
        CBPlus engine(port, setup);
        engine.Init(true, true);
        engine.HandlePacket(false);
    }

    for (const auto& entry : fs::directory_iterator(area))
        if (entry.path() != folder)
            std::abort();  // something was made beside the download folder
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.is_symlink())
            std::abort();  // only plain files, directly in the folder
        if (entry.path().parent_path() != folder)
            std::abort();
        if (host.raw)
            continue;
        std::string kept = ReadAll(entry.path());
        // The earlier partial file keeps what it held (and a resume goes on after it).
        if (entry.path().filename() == "file.bin" && kept.rfind("old", 0) == 0)
            kept.erase(0, 3);
        if (!kept.empty() && host.payload.find(kept) == std::string::npos)
            std::abort();  // bytes the host never sent
    }
    return 0;
}
