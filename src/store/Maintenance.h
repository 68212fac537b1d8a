#pragma once
// What the owner maintenance of forums and of the member's own patio keeps:
// passwords, the approval assistant, applicants, refused and held IDs.

#include "framework/Archive.h"
#include "platform/FileTime.h"
#include "store/ScrambledField.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr size_t MAINT_ID_MAX = 8;
inline constexpr size_t MAINT_NAME_MAX = 18;
inline constexpr size_t MAINT_PASSWORD_MAX = 24;

// One applicant or one refused ID.
struct MaintenanceEntry {
    // Applicants: 0 undecided, 1 approve and send the welcome mail, 2 approve,
    // other values refuse. Refused IDs: 0 refused at the host, 1 reserved for
    // removal, 2 reserved for addition.
    int32_t m_nValue = 0;
    std::string m_szID;
    std::string m_szName;
    FileTime m_ftTime = 0;
};

using MaintenanceEntryArray = std::vector<std::unique_ptr<MaintenanceEntry>>;

// The lists that a forum's record and the own-patio block have alike.
struct MaintenanceLists {
    MaintenanceEntryArray m_arrApplicants;
    MaintenanceEntryArray m_arrRefused;
    std::vector<std::string> m_arrHeldIDs;  // never approved by the assistant

    void FreeArrays();
    void Serialize(CArchive& ar);
};

struct MaintenanceRecord : MaintenanceLists {
    std::string m_szPassword;     // the maintenance password set at the host
    std::string m_szNewPassword;  // a reserved new one; empty for none
    int32_t m_nApprovalMode = 0;  // 0 off, 1 approve at once, 2 also send the welcome mail
};

// The member's own patio.
struct OwnPatioMaintenance : MaintenanceLists {
    std::string m_szPassword;
    std::string m_szNewPassword;
    std::string m_szNewUserPassword;
    int32_t m_nModeChange = 0;  // 0 none, 1 with password, 2 open, 3 open with approval
    int32_t m_bApproveExisting = 0;
    int32_t m_nAssistant = 0;  // 0 off, else approve at once

    void Reset();
    // The secret fields go through the member's field key.
    void Serialize(CArchive& ar, const FieldKey& key);
};

// Records of the maintained forums, by the forum's path name.
class CMaintenanceMap {
public:
    MaintenanceRecord* Lookup(const std::string& key) const;
    MaintenanceRecord& Add(const std::string& key);  // the existing record when there is one
    bool Remove(const std::string& key);
    void RemoveAll() { m_map.clear(); }
    size_t GetCount() const { return m_map.size(); }
    const std::map<std::string, std::unique_ptr<MaintenanceRecord>>& Records() const { return m_map; }

    void Serialize(CArchive& ar, const FieldKey& key);

private:
    std::map<std::string, std::unique_ptr<MaintenanceRecord>> m_map;
};

// A secret text as its 96-byte block.
void WriteScrambledField(CArchive& ar, const std::string& text, const FieldKey& key);
// None when the block was not written with this key (a lost or another
// member's key) or was changed.
std::optional<std::string> ReadScrambledField(CArchive& ar, const FieldKey& key, size_t maxLength);
