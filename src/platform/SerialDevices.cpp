#include "platform/SerialDevices.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefixes[] = {"ttyS", "ttyUSB", "ttyACM"};
// A machine lists a few dozen ttyS entries at most; a folder with far more is
// not worth offering whole.
constexpr size_t kMaxDevices = 256;

// The kind's rank and the number after the prefix; -1 when the name is none of
// the kinds.
int Rank(const std::string& name, long& number)
{
    for (int k = 0; k < 3; ++k) {
        const std::string prefix = kPrefixes[k];
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            digits.size() > 6)
            return -1;
        number = std::strtol(digits.c_str(), nullptr, 10);
        return k;
    }
    return -1;
}

}  // namespace

std::vector<std::string> ListSerialDevices(const std::string& devRoot)
{
    struct Entry {
        int rank;
        long number;
        std::string path;
    };
    std::vector<Entry> found;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(devRoot, ec)) {
        long number = 0;
        const int rank = Rank(e.path().filename().string(), number);
        if (rank >= 0 && found.size() < kMaxDevices)
            found.push_back({rank, number, e.path().string()});
    }
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.number < b.number;
    });
    std::vector<std::string> paths;
    for (const Entry& e : found)
        paths.push_back(e.path);
    std::vector<std::string> byId;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(devRoot) / "serial" / "by-id", ec))
        if (byId.size() < kMaxDevices)
            byId.push_back(e.path().string());
    std::sort(byId.begin(), byId.end());
    paths.insert(paths.end(), byId.begin(), byId.end());
    return paths;
}
