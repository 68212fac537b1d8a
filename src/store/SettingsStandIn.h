#pragma once
// TEMPORARY: stand-ins for the member's settings and the event log until their
// own headers land; the document is written against the names these give.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CKavDocSettings {
    void ResetSettings(const std::string& userFolder) { m_strUserFolder = userFolder; }
    std::string m_strUserFolder;
};

class CEventLog {
public:
    void AddEventLog(uint32_t id, std::string_view arg) { m_entries.push_back({id, std::string(arg)}); }
    void RemoveAll() { m_entries.clear(); }
    size_t GetCount() const { return m_entries.size(); }
    struct Entry {
        uint32_t id;
        std::string arg;
    };
    std::vector<Entry> m_entries;
    int32_t m_nEventLogLimit = 100;
};
