#include "patrol/ConnectionSettings.h"

#include "patrol/AppConnectionProfile.h"
#include "patrol/ConnectionProfile.h"
#include "patrol/ProfileSecret.h"

#include <algorithm>

namespace {

struct IntField {
    const char* key;
    int32_t AccessPointRecord::*member;
};
struct StringField {
    const char* key;
    std::string AccessPointRecord::*member;
};

// "Flow" and "BaudRate" are written back too: with them left out, deleting or
// moving an access point would hand its port settings to whichever record next
// takes over its section.
constexpr IntField kIntFields[] = {
    {"Line", &AccessPointRecord::Line},
    {"DialType", &AccessPointRecord::DialType},
    {"Flow", &AccessPointRecord::Flow},
    {"BaudRate", &AccessPointRecord::BaudRate},
    {"CdAlwaysOn", &AccessPointRecord::CdAlwaysOn},
    {"Port", &AccessPointRecord::Port},
    {"Route", &AccessPointRecord::Route},
    {"Enable", &AccessPointRecord::Enable},
    {"DisconnectAfterLogout", &AccessPointRecord::DisconnectAfterLogout},
    {"Strelline", &AccessPointRecord::Strelline},
    {"ShowRasNext", &AccessPointRecord::ShowRasNext},
};

constexpr StringField kStringFields[] = {
    {"AreaCode", &AccessPointRecord::AreaCode},
    {"PhoneNumber", &AccessPointRecord::PhoneNumber},
    {"APName", &AccessPointRecord::APName},
    {"ModemName", &AccessPointRecord::ModemName},
    {"TelnetName", &AccessPointRecord::TelnetName},
    {"TelnetPort", &AccessPointRecord::TelnetPort},
    {"CountryName", &AccessPointRecord::CountryName},
    {"DialupName", &AccessPointRecord::DialupName},
    {"PortDevice", &AccessPointRecord::PortDevice},
};

// A known modem model takes these from MODEMDAT.INI instead of the profile.
constexpr StringField kModemStringFields[] = {
    {"Init1", &AccessPointRecord::Init1},
    {"Init2", &AccessPointRecord::Init2},
    {"Init3", &AccessPointRecord::Init3},
    {"V42", &AccessPointRecord::V42},
    {"MNP", &AccessPointRecord::MNP},
    {"Compress", &AccessPointRecord::Compress},
    {"NoCompress", &AccessPointRecord::NoCompress},
};

// The login script carries network passwords, so it is kept obscured under its key.
constexpr const char* kScriptKey = "Script";

void ReadDeviceConfig(IConnectionProfile& profile, const std::string& section,
                      AccessPointRecord& ap)
{
    const uint32_t size = profile.GetDword(section, "TAPISizeDeviceConfig", 0);
    ap.ClearDeviceConfig();
    if (size == 0 || size > MAX_DEVICE_CONFIG)
        return;
    std::vector<uint8_t> block;
    // A stored block of another length than the size says is damage: the
    // telephony calls would read past it or use a cut configuration.
    if (profile.GetBinary(section, "TAPIDeviceConfig", block) && block.size() == size)
        ap.SetDeviceConfig(block.data(), size);
}

// The profile has no list of its sections: a section counts as present when it
// holds any value that an access point writes.
bool HasAccessPointSection(IConnectionProfile& profile, const std::string& section)
{
    for (const IntField& f : kIntFields)
        if (profile.HasValue(section, f.key))
            return true;
    for (const StringField& f : kStringFields)
        if (profile.HasValue(section, f.key))
            return true;
    for (const StringField& f : kModemStringFields)
        if (profile.HasValue(section, f.key))
            return true;
    for (const char* key : {kScriptKey, "TAPIPermanentLineID", "TAPISizeDeviceConfig", "TAPIDeviceConfig"})
        if (profile.HasValue(section, key))
            return true;
    return false;
}

// Every write to the profile replaces its file on disk, so a value that already
// holds what would be written is left alone: an exit without changes writes
// nothing, and a changed access point costs only its changed values.
class ChangedValueWriter {
public:
    ChangedValueWriter(IConnectionProfile& profile, std::string section)
        : m_profile(profile), m_section(std::move(section))
    {
    }
    void Dword(const char* key, uint32_t value)
    {
        if (m_profile.GetDword(m_section, key, value + 1) != value)
            m_profile.SetDword(m_section, key, value);
    }
    void String(const char* key, const std::string& value)
    {
        if (m_profile.GetString(m_section, key, value + '\x01') != value)
            m_profile.SetString(m_section, key, value);
    }
    // A new stored form (with a new salt) only when the secret itself changed.
    void Secret(const char* key, const std::string& value)
    {
        const std::string stored = m_profile.GetString(m_section, key, "");
        const bool same = value.empty() ? stored.empty() && m_profile.HasValue(m_section, key)
                                        : IsObscuredProfileSecret(stored) &&
                                              RevealProfileSecret(stored) == value;
        if (!same)
            m_profile.SetString(m_section, key, ObscureProfileSecret(value));
    }
    void Binary(const char* key, const uint8_t* data, size_t size)
    {
        std::vector<uint8_t> stored;
        if (!m_profile.GetBinary(m_section, key, stored) || stored.size() != size ||
            !std::equal(stored.begin(), stored.end(), data))
            m_profile.SetBinary(m_section, key, data, size);
    }
    void Remove(const char* key)
    {
        if (m_profile.HasValue(m_section, key))
            m_profile.DeleteValue(m_section, key);
    }

private:
    IConnectionProfile& m_profile;
    std::string m_section;
};

// Sections are written one after the other, so past the last one that was read a
// short run of absent ones means that nothing more is left behind.
constexpr int kStaleScanGap = 16;

}  // namespace

std::string AccessPointSection(int index)
{
    return "AP" + std::to_string(index);
}

ConnectionSettings::ConnectionSettings() = default;
ConnectionSettings::~ConnectionSettings() = default;

void ConnectionSettings::Load(IConnectionProfile& profile, const ModemData& modems)
{
    m_list.RemoveAll();
    PlaceAreaCode = profile.GetString(SETTINGS_SECTION, "PlaceAreaCode", "");
    PrefixCode = profile.GetString(SETTINGS_SECTION, "PrefixCode", "");
    const uint32_t stored = profile.GetDword(SETTINGS_SECTION, "NumberOfAP", 0);
    m_nLoadedCount = int(std::min<uint32_t>(stored, MAX_ACCESS_POINTS));
    // A section that is missing (a hand-edited or damaged profile) is skipped
    // rather than turned into an access point nobody made.
    for (int i = 0; i < m_nLoadedCount; ++i)
        if (HasAccessPointSection(profile, AccessPointSection(i)))
            LoadAccessPoint(profile, modems, i);
    Redial = int32_t(profile.GetDword(SETTINGS_SECTION, "Redial", 0));
    RedialInterval = int32_t(profile.GetDword(SETTINGS_SECTION, "RedialInterval", 60));
    RedialMaxCount = int32_t(profile.GetDword(SETTINGS_SECTION, "RedialMaxCount", 3));
    // A second load keeps the events that other parts may already hold.
    if (!m_pFileCheckCancel)
        m_pFileCheckCancel = std::make_unique<CEvent>(true, false);
    if (!m_pLogImportCancel)
        m_pLogImportCancel = std::make_unique<CEvent>(true, false);
    m_bLoaded = true;
}

void ConnectionSettings::LoadAccessPoint(IConnectionProfile& profile, const ModemData& modems,
                                         int index)
{
    const std::string section = AccessPointSection(index);
    auto ap = std::make_unique<AccessPointRecord>();
    for (const IntField& f : kIntFields)
        ap.get()->*f.member = int32_t(profile.GetDword(section, f.key, uint32_t(ap.get()->*f.member)));
    for (const StringField& f : kStringFields)
        ap.get()->*f.member = profile.GetString(section, f.key, ap.get()->*f.member);
    ap->Script = RevealProfileSecret(profile.GetString(section, kScriptKey, ""));
    if (!modems.ApplyModelStrings(*ap))
        for (const StringField& f : kModemStringFields)
            ap.get()->*f.member = profile.GetString(section, f.key, ap.get()->*f.member);
    ap->TAPIPermanentLineID = profile.GetDword(section, "TAPIPermanentLineID", 0);
    ReadDeviceConfig(profile, section, *ap);
    m_list.Add(std::move(ap));
}

void ConnectionSettings::Save(IConnectionProfile& profile)
{
    if (!m_bLoaded)
        return;
    WriteSettings(profile);
    m_list.RemoveAll();
    m_pFileCheckCancel.reset();
    m_pLogImportCancel.reset();
    m_bLoaded = false;
    m_nLoadedCount = 0;
}

void ConnectionSettings::Store(IConnectionProfile& profile)
{
    if (!m_bLoaded)
        return;
    WriteSettings(profile);
    // The sections written now are the ones a later save may find left over.
    m_nLoadedCount = std::max(m_nLoadedCount, m_list.GetCount());
}

void ConnectionSettings::WriteSettings(IConnectionProfile& profile)
{
    const int count = m_list.GetCount();
    profile.BeginSave();
    ChangedValueWriter settings(profile, SETTINGS_SECTION);
    settings.String("PlaceAreaCode", PlaceAreaCode);
    settings.String("PrefixCode", PrefixCode);
    settings.Dword("NumberOfAP", uint32_t(count));
    for (int i = count - 1; i >= 0; --i)
        WriteAccessPoint(profile, i);
    RemoveStaleSections(profile, count);
    settings.Dword("Redial", uint32_t(Redial));
    settings.Dword("RedialInterval", uint32_t(RedialInterval));
    settings.Dword("RedialMaxCount", uint32_t(RedialMaxCount));
    profile.EndSave();
}

void ConnectionSettings::SaveAccessPoint(IConnectionProfile& profile, int index)
{
    if (m_list.GetAt(index) == nullptr)
        return;
    WriteAccessPoint(profile, index);
    m_list.RemoveAt(index);
}

void ConnectionSettings::WriteAccessPoint(IConnectionProfile& profile, int index) const
{
    const AccessPointRecord* ap = m_list.GetAt(index);
    if (ap == nullptr)
        return;
    // Every value an access point has is written, so nothing of another access
    // point that used this index before stays behind; the device configuration,
    // the one value a record may lack, is removed when it has none.
    ChangedValueWriter w(profile, AccessPointSection(index));
    for (const IntField& f : kIntFields)
        w.Dword(f.key, uint32_t(ap->*f.member));
    for (const StringField& f : kStringFields)
        w.String(f.key, ap->*f.member);
    for (const StringField& f : kModemStringFields)
        w.String(f.key, ap->*f.member);
    w.Secret(kScriptKey, ap->Script);
    w.Dword("TAPIPermanentLineID", ap->TAPIPermanentLineID);
    if (ap->HasDeviceConfig()) {
        const uint32_t size =
            std::min<uint32_t>(ap->TAPISizeDeviceConfig, uint32_t(ap->TAPIDeviceConfig.size()));
        w.Dword("TAPISizeDeviceConfig", size);
        w.Binary("TAPIDeviceConfig", ap->TAPIDeviceConfig.data(), size);
    } else {
        w.Dword("TAPISizeDeviceConfig", 0);
        w.Remove("TAPIDeviceConfig");
    }
}

void ConnectionSettings::RemoveStaleSections(IConnectionProfile& profile, int firstUnused)
{
    // Deleted access points would otherwise leave their sections (phone numbers,
    // scripts) in the profile for good.
    int misses = 0;
    for (int i = firstUnused; i < MAX_ACCESS_POINTS; ++i) {
        const std::string section = AccessPointSection(i);
        if (HasAccessPointSection(profile, section)) {
            profile.DeleteSection(section);
            misses = 0;
        } else if (i >= m_nLoadedCount && ++misses >= kStaleScanGap) {
            break;
        }
    }
}

// ---------------------------------------------------------------- process-wide

namespace {

struct ProcessSettings {
    ConnectionSettings settings;
    ModemData modems;
    std::string modemDataPath;
};

ProcessSettings& Process()
{
    static ProcessSettings process;
    return process;
}

}  // namespace

ConnectionSettings& GetConnectionSettings()
{
    return Process().settings;
}

const ModemData& GetModemData()
{
    return Process().modems;
}

void SetModemDataPath(const std::string& path)
{
    Process().modemDataPath = path;
}

void LoadConnectionSettings()
{
    ProcessSettings& p = Process();
    p.modems.Clear();
    if (!p.modemDataPath.empty())
        p.modems.LoadFile(p.modemDataPath);
    AppConnectionProfile profile;
    p.settings.Load(profile, p.modems);
}

void SaveConnectionSettings()
{
    AppConnectionProfile profile;
    Process().settings.Save(profile);
}

void StoreConnectionSettings()
{
    AppConnectionProfile profile;
    Process().settings.Store(profile);
}

void LoadAccessPoint(int index)
{
    AppConnectionProfile profile;
    Process().settings.LoadAccessPoint(profile, Process().modems, index);
}

void SaveAccessPoint(int index)
{
    AppConnectionProfile profile;
    Process().settings.SaveAccessPoint(profile, index);
}
