#pragma once
// The connection settings of the application profile: the member's own area
// code and outside-line prefix, the redial rules and the ordered access points,
// loaded once at start-up and saved once at exit. Used on the user-interface
// thread only; a patrol works on a copy of its access point.

#include "patrol/AccessPointList.h"
#include "patrol/ModemData.h"
#include "platform/Sync.h"

#include <memory>
#include <string>

class IConnectionProfile;

inline constexpr const char* SETTINGS_SECTION = "Settings";
// Access points beyond this are not read: the count comes from a file that may be
// damaged, and nobody keeps that many ways to reach one host.
inline constexpr int MAX_ACCESS_POINTS = 1000;
// A telephony device configuration is a few hundred bytes; anything far larger in
// the profile is damage, not a configuration.
inline constexpr uint32_t MAX_DEVICE_CONFIG = 64 * 1024;

// The profile section of access point i: "AP0", "AP1", ...
std::string AccessPointSection(int index);

class ConnectionSettings {
public:
    ConnectionSettings();
    ~ConnectionSettings();
    ConnectionSettings(const ConnectionSettings&) = delete;
    ConnectionSettings& operator=(const ConnectionSettings&) = delete;

    // Reads "Settings" and every "AP%d" (the modem strings of known models from
    // the modem data), and makes the two cancel events. Loading again first
    // drops the access points that were loaded, keeping the events.
    void Load(IConnectionProfile& profile, const ModemData& modems);
    // Writes "Settings" and every "AP%d", removes the sections of access points
    // that no longer exist, empties the list and closes the two events. Does
    // nothing unless the settings were loaded.
    void Save(IConnectionProfile& profile);

    // Writes "Settings" and every "AP%d" as Save does but keeps the list and the
    // events: the connection sheet's OK, so that what the member set up survives
    // a program that never reaches its exit.
    void Store(IConnectionProfile& profile);

    // Reads section "AP%d" into a new record appended to the list.
    void LoadAccessPoint(IConnectionProfile& profile, const ModemData& modems, int index);
    // Writes record i to section "AP%d", then removes it from the list.
    void SaveAccessPoint(IConnectionProfile& profile, int index);

    bool IsLoaded() const { return m_bLoaded; }
    AccessPointList& GetList() { return m_list; }
    const AccessPointList& GetList() const { return m_list; }

    // Cancel signals of the file check and of the log import: manual-reset, made
    // clear by Load, null before Load and after Save.
    CEvent* GetFileCheckCancelEvent() { return m_pFileCheckCancel.get(); }
    CEvent* GetLogImportCancelEvent() { return m_pLogImportCancel.get(); }

    std::string PlaceAreaCode;
    std::string PrefixCode;
    int32_t Redial = 0;
    int32_t RedialInterval = 60;
    int32_t RedialMaxCount = 3;

private:
    void WriteSettings(IConnectionProfile& profile);
    void WriteAccessPoint(IConnectionProfile& profile, int index) const;
    void RemoveStaleSections(IConnectionProfile& profile, int firstUnused);

    AccessPointList m_list;
    std::unique_ptr<CEvent> m_pFileCheckCancel;
    std::unique_ptr<CEvent> m_pLogImportCancel;
    bool m_bLoaded = false;
    int m_nLoadedCount = 0;  // "NumberOfAP" as it was read: the sections that may be left over
};

// The process-wide settings and the program's entry points to them, over the
// application profile. Start-up names MODEMDAT.INI (in the program folder)
// before it calls LoadConnectionSettings; exit calls SaveConnectionSettings.
ConnectionSettings& GetConnectionSettings();
// The model list read by the last LoadConnectionSettings, for the modem page.
const ModemData& GetModemData();
void SetModemDataPath(const std::string& path);
void LoadConnectionSettings();
void SaveConnectionSettings();
void StoreConnectionSettings();
void LoadAccessPoint(int index);
void SaveAccessPoint(int index);
