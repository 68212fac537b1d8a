// How long the exit takes to write the access points to the application profile
// (and the start-up to read them back), in a temporary profile folder.

#include "patrol/AppConnectionProfile.h"
#include "patrol/ConnectionSettings.h"
#include "platform/Profile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

// Times four passes over one list of access points: a first save after they are added, a load, a
// save with nothing changed since that load, and a save after one phone number differs. The load
// and the edit before t4 fall between two clock readings that are never subtracted, so they stay
// out of the last figure. The first argument gives the count, 10 without one.
int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 10;
    std::string tmpl = (fs::temp_directory_path() / "velumin-bench-XXXXXX").string();
    // mkdtemp writes the name it made over the X's in tmpl, which then names the folder to remove
    // at the end.
    if (::mkdtemp(tmpl.data()) == nullptr)
        return 1;
    CProfile::Instance().SetFolder(tmpl);
    AppConnectionProfile profile;
    ModemData modems;

    ConnectionSettings settings;
    settings.Load(profile, modems);
    for (int i = 0; i < count; ++i) {
        auto ap = std::make_unique<AccessPointRecord>();
        ap->APName = "Access point " + std::to_string(i);
        ap->PhoneNumber = "03-0000-" + std::to_string(1000 + i);
        ap->Script = "[login:]guest'*[word:]secret'";
        settings.GetList().Add(std::move(ap));
    }
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    settings.Save(profile);
    const auto t1 = Clock::now();
    settings.Load(profile, modems);
    const auto t2 = Clock::now();
    const int loaded = settings.GetList().GetCount();
    settings.Save(profile);
    const auto t3 = Clock::now();
    // A fresh load first, so that the number set next is the one difference from what was last
    // saved.
    settings.Load(profile, modems);
    settings.GetList().GetAt(0)->PhoneNumber = "03-9999-0000";
    const auto t4 = Clock::now();
    settings.Save(profile);
    const auto t5 = Clock::now();
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("%d access points: first save %.1f ms, load %.1f ms (%d loaded), "
                "save unchanged %.1f ms, save with one change %.1f ms\n",
                count, ms(t1 - t0), ms(t2 - t1), loaded, ms(t3 - t2), ms(t5 - t4));
    fs::remove_all(tmpl);
    return 0;
}
