// The patrol's readers of the host's text: room, library, title, message-head,
// library-file, mail and clipping-folder lists, file descriptions and the
// shape of a message. The first byte picks the reader, the rest is the line.
// Whatever the line, a host's name made into a file name stays a plain,
// non-empty leaf directly in its folder.

#include "FuzzSupport.h"
#include "patrol/ClippingProcedure.h"
#include "patrol/ConferenceText.h"
#include "patrol/LibraryText.h"
#include "patrol/MailReceive.h"
#include "store/Item.h"
#include "store/PathUtil.h"

#include <string>

namespace {

void CheckLeaf(const std::string& hostName)
{
    const std::string leaf = CMailReceive::SafeBaseName(hostName);
    if (leaf.empty() || leaf == "." || leaf == ".." || !IsPlainNamePart(leaf))
        std::abort();
    const std::string folder = "/fuzz/folder";
    const std::string path = MakeSafeChildPath(folder, hostName);
    const std::string name = path.substr(folder.size() + 1);
    if (path.compare(0, folder.size() + 1, folder + "/") != 0 || name.empty() || name == "." || name == ".." ||
        name.find('/') != std::string::npos)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzUiScope();
    if (size < 1)
        return 0;
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 10) {
    case 0: {
        ListedPlace place;
        ParseRoomListLine(line, place);
        break;
    }
    case 1: {
        ListedPlace place;
        ParseLibraryListLine(line, place);
        break;
    }
    case 2: {
        // The header in the first half, a title line in the second.
        const std::string header = line.substr(0, line.size() / 2);
        ParseTitleLine(line.substr(line.size() / 2), ReadTitleColumns(header));
        break;
    }
    case 3: {
        MessageHead head;
        ParseMessageHead(line, head);
        MessageHead2 head2;
        ParseMessageHead2(line, head2);
        break;
    }
    case 4: {
        ListedFile file;
        if (ParseLibraryFileLine(line, file))
            CheckLeaf(file.title);
        break;
    }
    case 5: {
        CItem entry;
        ReadFileDescription(line, entry);
        break;
    }
    case 6: {
        const size_t cut = line.find('\n');
        CItem mail;
        const std::string first = line.substr(0, cut);
        const std::string second = cut == std::string::npos ? std::string() : line.substr(cut + 1);
        if (CMailReceive::ParseListLine(first, second, (data[0] & 0x80) != 0, mail))
            CheckLeaf(mail.m_szTitle);
        break;
    }
    case 7: {
        int32_t number = 0, count = 0;
        std::string name;
        CClippingProcedure::ParseFolderLine(line, number, name, count);
        break;
    }
    case 8:
        if (MeasureMessageText(line).lines < 0)
            std::abort();
        break;
    default:
        CheckLeaf(line);
        break;
    }
    return 0;
}
