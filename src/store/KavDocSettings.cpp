/*
 * Resets the member's settings and moves part of them to and from the profile section. Tables pair
 * each profile key with a member of the settings or of the session block, so that reading and
 * writing share the same keys and order. A reset assigns a fresh object, then fills in what has no
 * fixed initial value and sets the block's values. Profile reading touches only the values kept in
 * that section and leaves the others as they were. Folder texts are cut to their byte limit on
 * both paths.
 */
#include "store/KavDocSettings.h"

#include "platform/Cp932.h"
#include "platform/Profile.h"
#include "platform/XdgFolders.h"
#include "res/StringTable.h"
#include "store/HostSessionBlock.h"

// The position is the index into m_strSoundFiles, so moving a key would attach the sounds already
// stored to other events.
const std::array<const char*, CKavDocSettings::kSoundCount> kSoundProfileKeys = {
    "sndTimeConsistent", "sndTimeInconsistent", "sndNoLastLogoutTime", "sndNewMail",
    "sndAutoFinish",     "sndAutoNoLogout",     "sndAutoStop",         "sndNoConnect",
    "sndAnNewFound",     "sndMesRoomChanged",   "sndLibRoomChanged",   "sndNewMesRoomFound",
    "sndNewLibRoomFound", "sndCannotFindMesRoom", "sndCannotFindLibRoom", "sndWarnings",
};

namespace {

constexpr uint32_t kQuoteMarksId = 16886;

struct FolderKey {
    const char* key;
    std::string CKavDocSettings::*member;
};

// The folders of the profile section before the import filter, and after it.
const FolderKey kFoldersBeforeFilter[] = {
    {"DownPath", &CKavDocSettings::m_szDownPath},
    {"UpPath", &CKavDocSettings::m_szUpPath},
    {"LogPath", &CKavDocSettings::m_szLogPath},
    {"ImportPath", &CKavDocSettings::m_szImportPath},
};
// Two tables, so that ImportFilterIndex is handled between ImportPath and ExportPath.
const FolderKey kFoldersAfterFilter[] = {
    {"ExportPath", &CKavDocSettings::m_szExportPath},
    {"SaveEnclosurePath", &CKavDocSettings::m_szSaveEnclosurePath},
    {"AddEnclosurePath", &CKavDocSettings::m_szAddEnclosurePath},
    {"TextPath", &CKavDocSettings::m_szTextPath},
};

// The default serves twice: for a reset and for a value missing from the profile.
struct EngineKey {
    const char* key;
    std::atomic<uint32_t> HostSessionBlock::*member;
    uint32_t def;
};

const EngineKey kEngineKeys[] = {
    {"Timeout", &HostSessionBlock::m_dwTimeout, CKavDocSettings::kNewTimeoutMs},
    {"IdleTime", &HostSessionBlock::m_dwIdleTime, CKavDocSettings::kNewIdleTimeMs},
    {"DelayAfterCr", &HostSessionBlock::m_dwDelayAfterCr, CKavDocSettings::kNewDelayAfterCrMs},
    {"SendAhead", &HostSessionBlock::m_nSendAhead, CKavDocSettings::kNewSendAhead},
};

struct FlagKey {
    const char* key;
    bool CKavDocSettings::*member;
    bool def;
};

const FlagKey kAddrbookKeys[] = {
    {"AddrbookToolBar", &CKavDocSettings::m_bAddrbookToolBar, true},
    {"AddrbookStatusBar", &CKavDocSettings::m_bAddrbookStatusBar, true},
};

// The limit counts bytes. With a limit of 8, a text whose eighth byte begins a double-byte
// character keeps 7, so no half character is left at the end.
std::string Cut(std::string_view text, size_t limit)
{
    return std::string(text.substr(0, Cp932CutLength(text, limit)));
}

// "data" becomes "data/" and "data/" stays as it is. An empty folder stays empty, because a lone
// "/" would name the root.
std::string FolderWithSeparator(std::string_view userFolder)
{
    std::string folder(userFolder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace

// userFolder must not view one of this object's own strings: the assignment replaces them before
// the view is read.
void CKavDocSettings::ResetSettings(std::string_view userFolder, HostSessionBlock& session)
{
    *this = CKavDocSettings();

    const std::string folder = FolderWithSeparator(userFolder);
    // Where the desktop puts downloads, when it names a place; else the
    // member's own folder, as on a machine without such conventions.
    const std::string downloads = XdgUserDirectory("DOWNLOAD");
    m_szDownPath = downloads.empty() ? folder + "DOWN/" : downloads + "/";
    m_szUpPath = folder;
    m_szLogPath = folder + "LOG/";
    m_szImportPath = folder;
    m_szExportPath = folder;
    m_szSaveEnclosurePath = folder;
    m_szAddEnclosurePath = folder;
    m_szTextPath = folder;
    m_strQuoteMarks = LoadString(kQuoteMarksId);
    // The folders were just joined from texts of unknown length, so they are cut here.
    ClampTexts();

    // The block is a separate object that the assignment above did not touch, so its values are
    // set one by one.
    for (const EngineKey& e : kEngineKeys)
        (session.*e.member).store(e.def);
    session.m_bLowerCaseFileNames.store(true);
}

// A missing DownPath or LogPath becomes the plain member's folder here, without the subfolder that
// a reset adds.
void CKavDocSettings::ReadProfileSettings(const ProfileKey& key, std::string_view userFolder,
                                          HostSessionBlock& session)
{
    const std::string folder = FolderWithSeparator(userFolder);
    auto readFolder = [&](const FolderKey& f) {
        // The cut comes after the lookup, so it bounds the default folder as well as a stored one.
        this->*f.member = Cut(RegGetString(key, f.key, folder), kMaxFolderPath);
    };

    for (const FolderKey& f : kFoldersBeforeFilter)
        readFolder(f);
    m_nImportFilter = static_cast<int32_t>(RegGetDword(key, "ImportFilterIndex", 0));
    for (const FolderKey& f : kFoldersAfterFilter)
        readFolder(f);
    for (const EngineKey& e : kEngineKeys)
        (session.*e.member).store(RegGetDword(key, e.key, e.def));
    for (const FlagKey& f : kAddrbookKeys)
        this->*f.member = RegGetDword(key, f.key, f.def ? 1 : 0) != 0;
    for (size_t i = 0; i < kSoundCount; ++i)
        m_strSoundFiles[i] = RegGetString(key, kSoundProfileKeys[i], "");
    m_bEnableSound = RegGetDword(key, "EnableSound", 0) != 0;
}

void CKavDocSettings::WriteProfileSettings(const ProfileKey& key, const HostSessionBlock& session) const
{
    for (const FolderKey& f : kFoldersBeforeFilter)
        RegSetString(key, f.key, this->*f.member);
    RegSetDword(key, "ImportFilterIndex", static_cast<uint32_t>(m_nImportFilter));
    for (const FolderKey& f : kFoldersAfterFilter)
        RegSetString(key, f.key, this->*f.member);
    for (const EngineKey& e : kEngineKeys)
        RegSetDword(key, e.key, (session.*e.member).load());
    for (const FlagKey& f : kAddrbookKeys)
        RegSetDword(key, f.key, this->*f.member ? 1 : 0);
    for (size_t i = 0; i < kSoundCount; ++i)
        RegSetString(key, kSoundProfileKeys[i], m_strSoundFiles[i]);
    RegSetDword(key, "EnableSound", m_bEnableSound ? 1 : 0);
}

// Returns a reference, so an index out of range gets a static empty string that outlives the call.
const std::string& CKavDocSettings::GetSoundFile(int32_t index) const
{
    static const std::string none;
    if (index < 0 || static_cast<size_t>(index) >= kSoundCount)
        return none;
    return m_strSoundFiles[static_cast<size_t>(index)];
}

uint32_t CKavDocSettings::GetTimeoutSeconds(const HostSessionBlock& session)
{
    // Whole seconds only: 1500 ms shows as 1, and storing that again gives 1000.
    return session.m_dwTimeout.load() / 1000;
}

void CKavDocSettings::SetTimeoutSeconds(HostSessionBlock& session, uint32_t seconds)
{
    // The page allows 10 to 10000 seconds; a larger value would wrap.
    constexpr uint32_t kMaxSeconds = UINT32_MAX / 1000;
    // The cap is 4294967 seconds, whose 4294967000 ms still fit in 32 bits; one second more would
    // exceed 4294967295.
    session.m_dwTimeout.store((seconds > kMaxSeconds ? kMaxSeconds : seconds) * 1000);
}

// Texts within their limits come out unchanged, so calling this again does no harm.
void CKavDocSettings::ClampTexts()
{
    for (std::string* folder : {&m_szDownPath, &m_szUpPath, &m_szLogPath, &m_szImportPath, &m_szExportPath,
                                &m_szSaveEnclosurePath, &m_szAddEnclosurePath, &m_szTextPath})
        *folder = Cut(*folder, kMaxFolderPath);
    m_strCugExitCommand = Cut(m_strCugExitCommand, kMaxCugExitCommand);
}
