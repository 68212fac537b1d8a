#pragma once
// What every fuzz target shares: a scratch profile and data folder of its own,
// so that a reader that looks at files beside the one it reads finds none of
// the member's, and UI services that answer every box with its default button.

#include "framework/TestUiServices.h"
#include "platform/Profile.h"

#include <cstdlib>
#include <string>

inline const std::string& FuzzScratchFolder()
{
    static const std::string folder = [] {
        char dir[] = "/tmp/velumin-fuzz-XXXXXX";
        if (::mkdtemp(dir) == nullptr)
            std::abort();
        CProfile::Instance().SetFolder(std::string(dir) + "/profile");
        return std::string(dir);
    }();
    return folder;
}

inline CTestUiScope& FuzzUiScope()
{
    static CTestUiScope* scope = new CTestUiScope;  // lives as long as the process
    return *scope;
}
