#include "testhost/HostLibrary.h"

#include <cstdio>

#include "testhost/HostMenu.h"
#include "testhost/HostSession.h"
#include "testhost/SjisLine.h"

namespace {

int Registered(const HostLibrary& library)
{
    int n = 0;
    for (const HostFile& f : library.files)
        n += f.registered ? 1 : 0;
    return n;
}

// MM/DD of the newest file (the list's last date), or a fixed day.
std::string LatestDate(const HostLibrary& library)
{
    for (const HostFile& f : library.files)
        if (f.date.size() == 8)
            return f.date.substr(3, 5);
    return "12/20";
}

}  // namespace

std::string LibraryListText(const std::vector<HostLibrary>& libraries)
{
    std::string out = Sjis("\r\n番号　総数　登録済　最新　　ライブラリ名");
    for (const HostLibrary& l : libraries) {
        if (!l.listed)
            continue;
        CSjisLine line;
        line.RightTo(4, std::to_string(l.number))
            .RightTo(10, std::to_string(l.files.size()))
            .RightTo(17, std::to_string(Registered(l)))
            .At(20, LatestDate(l))
            .At(28, l.name);
        out += "\r\n" + line.Str();
    }
    return out;
}
