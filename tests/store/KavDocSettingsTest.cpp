/*
 * Checks how a member's settings get their values: by a reset for a new document, from the
 * profile, and through the limits put on folder texts and indexes. The tables hold each expected
 * new value beside a member pointer, so the same rows first spoil a settings object and then check
 * it after the reset. Part of the state lives in a separate session block, such as timeouts and
 * send-ahead, so it is passed along with the settings in each reset, read and write. The profile
 * tests run in a temporary folder, set before a section is opened and put back afterwards.
 */
#include "store/KavDocSettings.h"

#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "store/HostSessionBlock.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using S = CKavDocSettings;

// The member pointer lets one loop set or compare the flag, and the name tells which row failed. A
// flag missing from the table is neither disturbed nor checked.
struct FlagRow {
    const char* name;
    bool S::*member;
    bool value;  // in a new document
};

// Every flag with its new-document value, written out here rather than taken from
// the header, so a changed initial value shows.
const FlagRow kNewFlags[] = {
    {"m_bNoNewBrowser", &S::m_bNoNewBrowser, true},
    {"m_bQuoteWithoutTemplate", &S::m_bQuoteWithoutTemplate, true},
    {"m_bInsertAtDefault", &S::m_bInsertAtDefault, true},
    {"m_bConfirmNextUnread", &S::m_bConfirmNextUnread, false},
    {"m_bCheckReservationOnWrite", &S::m_bCheckReservationOnWrite, true},
    {"m_bConfirmNextNew", &S::m_bConfirmNextNew, false},
    {"m_bNextNewWithFiles", &S::m_bNextNewWithFiles, true},
    {"m_bFirstUnreadOnChange", &S::m_bFirstUnreadOnChange, true},
    {"m_bCheckMailIDs", &S::m_bCheckMailIDs, true},
    {"m_bImeControl", &S::m_bImeControl, true},
    {"m_bMinimizeTerminal", &S::m_bMinimizeTerminal, true},
    {"m_bNoPaidServices", &S::m_bNoPaidServices, false},
    {"m_bUseUnreadCounter", &S::m_bUseUnreadCounter, true},
    {"m_bConfirmOwnerDelete", &S::m_bConfirmOwnerDelete, true},
    {"m_bUrlOpensBrowser", &S::m_bUrlOpensBrowser, true},
    {"m_bIdReservesMail", &S::m_bIdReservesMail, true},
    {"m_bNumberJumps", &S::m_bNumberJumps, true},
    {"m_bDoubleClickOnly", &S::m_bDoubleClickOnly, false},
    {"m_bDlReserves", &S::m_bDlReserves, true},
    {"m_bExternalMailer", &S::m_bExternalMailer, false},
    {"m_bAddressReservesMail", &S::m_bAddressReservesMail, true},
    {"m_bServiceUrlJumps", &S::m_bServiceUrlJumps, true},
    {"m_bShowTelnetOptions", &S::m_bShowTelnetOptions, false},
    {"m_bAlwaysMime", &S::m_bAlwaysMime, true},
    {"m_bLeaveCug", &S::m_bLeaveCug, true},
    {"m_bPostWithoutTarget", &S::m_bPostWithoutTarget, true},
    {"m_bRetryTelnetLogin", &S::m_bRetryTelnetLogin, true},
    {"m_bMailByNewmail", &S::m_bMailByNewmail, true},
    {"m_bEnableSound", &S::m_bEnableSound, false},
    {"m_bHighlight", &S::m_bHighlight, true},
    {"m_bEmptyTrashOnExit", &S::m_bEmptyTrashOnExit, false},
    {"m_bDeleteWithoutTrash", &S::m_bDeleteWithoutTrash, false},
    {"m_bConfirmTrash", &S::m_bConfirmTrash, true},
    {"m_bTrashComments", &S::m_bTrashComments, true},
    {"m_bAutoDeleteOn", &S::m_bAutoDeleteOn, false},
    {"m_bConfirmAutoDelete", &S::m_bConfirmAutoDelete, true},
    {"m_bAddrbookToolBar", &S::m_bAddrbookToolBar, true},
    {"m_bAddrbookStatusBar", &S::m_bAddrbookStatusBar, true},
};

// The same scheme for whole numbers.
struct IntRow {
    const char* name;
    int32_t S::*member;
    int32_t value;
};

const IntRow kNewInts[] = {
    {"m_nLogMode", &S::m_nLogMode, 1},
    {"m_nImportFilter", &S::m_nImportFilter, 0},
    {"m_nAutoDeleteHours", &S::m_nAutoDeleteHours, 12},
};

// The same scheme for texts. Folder values depend on the member, so they are kept as patterns and
// filled in by Expand.
struct TextRow {
    const char* name;
    std::string S::*member;
    std::string value;  // "~" stands for the member's folder with its "/"
};

// The download and log folders get a subfolder of their own; the other paths start at the member's
// folder itself.
const TextRow kNewTexts[] = {
    {"m_strCugExitCommand", &S::m_strCugExitCommand, "GO KAV"},
    {"m_strLogFile", &S::m_strLogFile, "KAVEX.LOG"},
    {"m_strLogPrefix", &S::m_strLogPrefix, "KA"},
    {"m_strQuoteMarks", &S::m_strQuoteMarks, ">|\x81\x74"},  // ">|》" in Shift-JIS
    {"m_szDownPath", &S::m_szDownPath, "~DOWN/"},
    {"m_szUpPath", &S::m_szUpPath, "~"},
    {"m_szLogPath", &S::m_szLogPath, "~LOG/"},
    {"m_szImportPath", &S::m_szImportPath, "~"},
    {"m_szExportPath", &S::m_szExportPath, "~"},
    {"m_szSaveEnclosurePath", &S::m_szSaveEnclosurePath, "~"},
    {"m_szAddEnclosurePath", &S::m_szAddEnclosurePath, "~"},
    {"m_szTextPath", &S::m_szTextPath, "~"},
};

// Puts the folder in place of a leading "~": "~DOWN/" with "/data/X/" gives "/data/X/DOWN/". No
// separator is added, so the folder must end in "/". A value without "~", such as "KAVEX.LOG",
// comes back unchanged.
std::string Expand(const std::string& value, const std::string& folder)
{
    return !value.empty() && value[0] == '~' ? folder + value.substr(1) : value;
}

// Every value away from its new one, so that a reset has something to undo.
void Disturb(S& s, HostSessionBlock& session)
{
    for (const FlagRow& r : kNewFlags)
        s.*r.member = !r.value;
    // Adding 7 moves each number off its new value, for example 12 to 19 and 0 to 7.
    for (const IntRow& r : kNewInts)
        s.*r.member = r.value + 7;
    for (const TextRow& r : kNewTexts)
        s.*r.member = "changed";
    for (std::string& f : s.m_strSoundFiles)
        f = "ding.wav";
    s.m_listHighlight.push_back({"word", 3});
    // The session values are picked to differ from those ExpectNewValues wants, for example 5000
    // against 120000.
    session.m_dwTimeout = 5000;
    session.m_dwIdleTime = 1;
    session.m_dwDelayAfterCr = 99;
    session.m_nSendAhead = 50;
    session.m_bLowerCaseFileNames = false;
}

// The counterpart of Disturb: it covers the same members and expects the new-document values. The
// folder must end in "/", since Expand joins it as it is.
void ExpectNewValues(const S& s, const HostSessionBlock& session, const std::string& folder)
{
    for (const FlagRow& r : kNewFlags)
        EXPECT_EQ(s.*r.member, r.value) << r.name;
    for (const IntRow& r : kNewInts)
        EXPECT_EQ(s.*r.member, r.value) << r.name;
    for (const TextRow& r : kNewTexts)
        EXPECT_EQ(s.*r.member, Expand(r.value, folder)) << r.name;
    for (const std::string& f : s.m_strSoundFiles)
        EXPECT_EQ(f, "");
    EXPECT_TRUE(s.m_listHighlight.empty());
    // The timeout is held in milliseconds, so 120000 is two minutes.
    EXPECT_EQ(session.m_dwTimeout.load(), 120000u);
    EXPECT_EQ(session.m_dwIdleTime.load(), 800u);
    EXPECT_EQ(session.m_dwDelayAfterCr.load(), 0u);
    EXPECT_EQ(session.m_nSendAhead.load(), 0u);
    EXPECT_TRUE(session.m_bLowerCaseFileNames.load());
}

}  // namespace

// The object is spoiled before the reset, so a value the reset forgets shows up here even if the
// constructor had set it correctly. The folder name contains a space, which must pass through
// unchanged.
TEST(KavDocSettingsReset, EveryValueTakesItsNewValue)
{
    S s;
    auto session = std::make_unique<HostSessionBlock>();
    Disturb(s, *session);
    s.ResetSettings("/home/m/Velumin Users/ABC01234/", *session);
    ExpectNewValues(s, *session, "/home/m/Velumin Users/ABC01234/");
}

// A separator is added only where one is missing. An empty folder stays empty, giving the relative
// "DOWN/" and not "/DOWN/" at the root of the file system.
TEST(KavDocSettingsReset, FolderGetsItsSeparator)
{
    const struct {
        const char* userFolder;
        const char* down;
        const char* up;
    } cases[] = {
        {"/data/ABC01234", "/data/ABC01234/DOWN/", "/data/ABC01234/"},
        {"/data/ABC01234/", "/data/ABC01234/DOWN/", "/data/ABC01234/"},
        {"", "DOWN/", ""},
    };
    auto session = std::make_unique<HostSessionBlock>();
    for (const auto& c : cases) {
        S s;
        s.ResetSettings(c.userFolder, *session);
        EXPECT_EQ(s.m_szDownPath, c.down) << c.userFolder;
        EXPECT_EQ(s.m_szUpPath, c.up) << c.userFolder;
    }
}

// Folder texts hold at most 259 bytes. The limit counts bytes, not characters, and a cut must not
// leave half of a double-byte character.
TEST(KavDocSettingsReset, LongFolderIsCutOnACharacterBoundary)
{
    // The bound counts what the reset adds: 255 bytes of folder and "DOWN/" make 260.
    const std::string folder = "/" + std::string(251, 'a') + Utf8ToCp932("表") + "/";
    ASSERT_EQ(folder.size(), 255u);
    auto session = std::make_unique<HostSessionBlock>();
    S s;
    s.ResetSettings(folder, *session);
    // One byte is over the limit, so the final "/" falls away and 259 bytes stay.
    EXPECT_EQ(s.m_szDownPath, folder + "DOWN");
    EXPECT_EQ(s.m_szDownPath.size(), 259u);

    // A double-byte character across the bound goes as a whole.
    const std::string odd = "/" + std::string(257, 'a') + Utf8ToCp932("表");
    s.m_szTextPath = odd;
    // Called directly, because the text was assigned after the reset and has not been limited yet.
    s.ClampTexts();
    EXPECT_EQ(s.m_szTextPath, "/" + std::string(257, 'a'));
}

// Seconds are multiplied by 1000 into a 32-bit value, so large input must be limited first. The
// greatest input, 4294967295, becomes 4294967 seconds and is stored as 4294967000 instead of
// wrapping round.
TEST(KavDocSettingsTimeout, PageSecondsAreStoredAsMilliseconds)
{
    auto session = std::make_unique<HostSessionBlock>();
    const struct {
        uint32_t seconds;
        uint32_t ms;
    } cases[] = {{120, 120000}, {10, 10000}, {10000, 10000000}, {0xFFFFFFFFu, (0xFFFFFFFFu / 1000) * 1000}};
    for (const auto& c : cases) {
        S::SetTimeoutSeconds(*session, c.seconds);
        EXPECT_EQ(session->m_dwTimeout.load(), c.ms) << c.seconds;
    }
    // The way back divides by 1000: 120000 gives 120.
    session->m_dwTimeout = 120000;
    EXPECT_EQ(S::GetTimeoutSeconds(*session), 120u);
}

// The table has 16 entries, so 15 is the last valid index. Both 16 and a negative index must give
// an empty name and not read outside the array.
TEST(KavDocSettingsSounds, IndexOutsideTheTableGivesNoFile)
{
    S s;
    for (size_t i = 0; i < S::kSoundCount; ++i)
        s.m_strSoundFiles[i] = "s" + std::to_string(i) + ".wav";
    EXPECT_EQ(s.GetSoundFile(0), "s0.wav");
    EXPECT_EQ(s.GetSoundFile(15), "s15.wav");
    EXPECT_EQ(s.GetSoundFile(16), "");
    EXPECT_EQ(s.GetSoundFile(-1), "");
}

namespace {

// A profile folder of its own per test; the member's real configuration is never
// touched.
class KavDocSettingsProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The profile is one object shared by the whole process. Its folder is remembered before
        // anything here can fail, because TearDown runs even after a failed SetUp and puts it
        // back.
        m_previous = CProfile::Instance().GetFolder();
        std::string tmpl = (fs::temp_directory_path() / "velumin-settings-XXXXXX").string();
        // mkdtemp overwrites the X's in the string it is given, so tmpl holds the real folder name
        // only after this call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_folder = tmpl;
        CProfile::Instance().SetFolder(m_folder);
        m_session = std::make_unique<HostSessionBlock>();
    }
    void TearDown() override
    {
        // Put back before the deletion, so the shared profile does not point at a removed folder.
        CProfile::Instance().SetFolder(m_previous);
        // With an error code a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }

    fs::path m_previous;
    fs::path m_folder;
    // The block the tests write from or read into; tests that need a clean second one make their
    // own.
    std::unique_ptr<HostSessionBlock> m_session;
};

}  // namespace

// Writes settings and session values, then reads them into new objects, so that a match can come
// only from the profile. The values differ from the defaults, which makes a key that was not
// stored or not found visible.
TEST_F(KavDocSettingsProfile, ValuesRoundTrip)
{
    S written;
    written.ResetSettings("/data/ABC01234", *m_session);
    const struct {
        std::string S::*member;
        std::string value;
    } folders[] = {
        {&S::m_szDownPath, "/dl/" + Utf8ToCp932("ダウンロード") + "/"},
        {&S::m_szUpPath, "/up/"},
        {&S::m_szLogPath, "/logs/"},
        {&S::m_szImportPath, "/import/"},
        {&S::m_szExportPath, "/export/"},
        {&S::m_szSaveEnclosurePath, "/save/"},
        {&S::m_szAddEnclosurePath, "/add/"},
        {&S::m_szTextPath, "/text/"},
    };
    for (const auto& f : folders)
        written.*f.member = f.value;
    written.m_nImportFilter = 2;
    written.m_bAddrbookToolBar = false;
    written.m_bAddrbookStatusBar = false;
    written.m_bEnableSound = true;
    // Blanks, an apostrophe, a semicolon and double quotes are characters a text format could
    // treat specially; the names must come back exactly.
    for (size_t i = 0; i < S::kSoundCount; ++i)
        written.m_strSoundFiles[i] = "/snd/" + std::to_string(i) + " it's; \"loud\".wav";
    m_session->m_dwTimeout = 30000;
    m_session->m_dwIdleTime = 500;
    m_session->m_dwDelayAfterCr = 20;
    m_session->m_nSendAhead = 5;
    written.WriteProfileSettings(CProfile::Instance().OpenUserSection("ABC01234"), *m_session);

    S read;
    auto session = std::make_unique<HostSessionBlock>();
    // The section is opened in lower case and must still be the one written as "ABC01234". The
    // other folder is only the fallback for missing values, so "/elsewhere" must not appear in the
    // results.
    read.ReadProfileSettings(CProfile::Instance().OpenUserSection("abc01234"), "/elsewhere", *session);
    for (const auto& f : folders)
        EXPECT_EQ(read.*f.member, f.value);
    EXPECT_EQ(read.m_nImportFilter, 2);
    EXPECT_FALSE(read.m_bAddrbookToolBar);
    EXPECT_FALSE(read.m_bAddrbookStatusBar);
    EXPECT_TRUE(read.m_bEnableSound);
    EXPECT_EQ(read.m_strSoundFiles, written.m_strSoundFiles);
    EXPECT_EQ(session->m_dwTimeout.load(), 30000u);
    EXPECT_EQ(session->m_dwIdleTime.load(), 500u);
    EXPECT_EQ(session->m_dwDelayAfterCr.load(), 20u);
    EXPECT_EQ(session->m_nSendAhead.load(), 5u);
}

// Fixes the key names themselves. If a name changed in both reading and writing, the round trip
// would still pass, but values already stored under the old key would no longer be found.
TEST_F(KavDocSettingsProfile, ValuesAreKeptUnderTheirKeys)
{
    S s;
    s.ResetSettings("/data/ABC01234", *m_session);
    const ProfileKey key = CProfile::Instance().OpenUserSection("ABC01234");
    s.WriteProfileSettings(key, *m_session);
    const char* const keys[] = {
        "DownPath", "UpPath", "LogPath", "ImportPath", "ImportFilterIndex", "ExportPath", "SaveEnclosurePath",
        "AddEnclosurePath", "TextPath", "Timeout", "IdleTime", "DelayAfterCr", "SendAhead", "AddrbookToolBar",
        "AddrbookStatusBar", "sndTimeConsistent", "sndTimeInconsistent", "sndNoLastLogoutTime", "sndNewMail",
        "sndAutoFinish", "sndAutoNoLogout", "sndAutoStop", "sndNoConnect", "sndAnNewFound", "sndMesRoomChanged",
        "sndLibRoomChanged", "sndNewMesRoomFound", "sndNewLibRoomFound", "sndCannotFindMesRoom",
        "sndCannotFindLibRoom", "sndWarnings", "EnableSound",
    };
    for (const char* k : keys)
        EXPECT_TRUE(key.HasValue(k)) << k;
    // Stored in milliseconds, as in the session block, and not in the seconds that
    // SetTimeoutSeconds takes.
    EXPECT_EQ(RegGetDword(key, "Timeout", 0), 120000u);
    EXPECT_EQ(RegGetString(key, "DownPath", ""), "/data/ABC01234/DOWN/");
}

TEST_F(KavDocSettingsProfile, MissingValuesGiveTheirDefaults)
{
    // An empty section and a section that could not be opened read alike; the
    // folders then are the member's folder itself, without "DOWN/" or "LOG/".
    for (const ProfileKey& key : {CProfile::Instance().OpenUserSection("NEW00001"), ProfileKey()}) {
        S s;
        // Values off their defaults go in first: reading must overwrite them when a key is
        // missing, not leave them standing.
        s.m_bEnableSound = true;
        s.m_strSoundFiles[3] = "old.wav";
        m_session->m_dwTimeout = 1;
        m_session->m_dwIdleTime = 1;
        m_session->m_dwDelayAfterCr = 1;
        m_session->m_nSendAhead = 1;
        // The folder is passed without its separator, and the defaults must come back with it.
        s.ReadProfileSettings(key, "/data/NEW00001", *m_session);
        for (const std::string* f : {&s.m_szDownPath, &s.m_szUpPath, &s.m_szLogPath, &s.m_szImportPath,
                                     &s.m_szExportPath, &s.m_szSaveEnclosurePath, &s.m_szAddEnclosurePath,
                                     &s.m_szTextPath})
            EXPECT_EQ(*f, "/data/NEW00001/");
        EXPECT_EQ(s.m_nImportFilter, 0);
        EXPECT_TRUE(s.m_bAddrbookToolBar);
        EXPECT_TRUE(s.m_bAddrbookStatusBar);
        EXPECT_FALSE(s.m_bEnableSound);
        EXPECT_EQ(s.m_strSoundFiles[3], "");
        EXPECT_EQ(m_session->m_dwTimeout.load(), 120000u);
        EXPECT_EQ(m_session->m_dwIdleTime.load(), 800u);
        EXPECT_EQ(m_session->m_dwDelayAfterCr.load(), 0u);
        EXPECT_EQ(m_session->m_nSendAhead.load(), 0u);
    }
}

TEST_F(KavDocSettingsProfile, OverlongFolderIsCut)
{
    const ProfileKey key = CProfile::Instance().OpenUserSection("ABC01234");
    // Written straight to the key, past the settings object, so the limit has to be applied on
    // reading. Of 300 single-byte characters 259 stay.
    RegSetString(key, "LogPath", std::string(300, 'x'));
    S s;
    s.ReadProfileSettings(key, "/data/ABC01234", *m_session);
    EXPECT_EQ(s.m_szLogPath, std::string(259, 'x'));
}
