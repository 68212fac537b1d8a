/*
 * Checks that access point records, the connection settings round them and the modem model list
 * survive being stored in and read from the application profile. A record goes from
 * ConnectionSettings through AppConnectionProfile into sections AP0, AP1 and so on, one for each
 * place in the list, and Load brings it back, letting ModemData replace the modem strings when the
 * model is known. ProfileTest gives each test its own folder, which it sets on the process-wide
 * CProfile. Settings must be loaded before they can be saved, and a save unloads them, so the
 * helpers load afresh each time.
 */
#include "patrol/AccessPointRecord.h"
#include "patrol/AppConnectionProfile.h"
#include "patrol/ConnectionSettings.h"
#include "patrol/ModemData.h"
#include "patrol/ProfileSecret.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Feeds Load from a map of sections, keys and values instead of a file. A missing section or key
// reads as an empty string, and for a name that ends the list.
ModemData ModemsFrom(std::map<std::string, std::map<std::string, std::string>> file)
{
    ModemData modems;
    modems.Load([&](const std::string& section, const std::string& key) {
        auto s = file.find(section);
        if (s == file.end())
            return std::string();
        auto k = s->second.find(key);
        return k == s->second.end() ? std::string() : k->second;
    });
    return modems;
}

// A model list with a known model at key 5, as the tests of the override need.
ModemData FiveModems()
{
    return ModemsFrom({
        {"Name", {{"0", "Others"}, {"1", "Model A"}, {"2", "Model B"}, {"3", "Model C"},
                  {"4", "Model D"}, {"5", "Model E"}}},
        {"Init3", {{"5", "AT&K3"}}},
        {"V42", {{"5", "\\N3"}}},
        {"MNP", {{"5", "\\N2"}}},
        {"Compress", {{"5", "%C1"}}},
        {"NoCompress", {{"5", "%C0"}}},
    });
}

// Every field of the record: its profile key, how to set a value that no new
// record has, and how to see it again.
struct FieldCase {
    const char* key;
    std::function<void(AccessPointRecord&)> set;
    std::function<bool(const AccessPointRecord&)> isSet;
};

// T is deduced from the member and from the value, and the two must agree. That is why the table
// writes std::string(...) and 0xDEADBEEFu rather than plain literals.
template <typename T>
FieldCase Field(const char* key, T AccessPointRecord::*member, T value)
{
    return {key, [=](AccessPointRecord& ap) { ap.*member = value; },
            [=](const AccessPointRecord& ap) { return ap.*member == value; }};
}

// Holds zero bytes and bytes from 0x80 up, so handling the block as a C string would lose part of
// it.
const uint8_t kDeviceConfig[] = {0x10, 0x00, 0xFF, 0x7F, 0x80, 0x00, 0x01};

// A new field of the record needs a line here, or the copy and round-trip tests pass without
// looking at it. Its value must differ from the default, which EveryFieldRoundTrips checks first.
std::vector<FieldCase> AllFields()
{
    using R = AccessPointRecord;
    return {
        Field("Line", &R::Line, LINE_TELNET),
        Field("DialType", &R::DialType, DIAL_ISDN),
        Field("CdAlwaysOn", &R::CdAlwaysOn, 1),
        Field("Port", &R::Port, 4),
        Field("Flow", &R::Flow, FLOW_XONXOFF),
        Field("BaudRate", &R::BaudRate, 115200),
        Field("ModemName", &R::ModemName, std::string("Unlisted Modem 1")),
        Field("Init1", &R::Init1, std::string("AT&F")),
        Field("Init2", &R::Init2, std::string("ATE0V1")),
        Field("Init3", &R::Init3, std::string("ATS7=60")),
        Field("V42", &R::V42, std::string("\\N3")),
        Field("MNP", &R::MNP, std::string("\\N2")),
        Field("Compress", &R::Compress, std::string("%C1")),
        Field("NoCompress", &R::NoCompress, std::string("%C0")),
        Field("TAPIPermanentLineID", &R::TAPIPermanentLineID, 0xDEADBEEFu),
        {"TAPIDeviceConfig",
         [](R& ap) { ap.SetDeviceConfig(kDeviceConfig, sizeof kDeviceConfig); },
         [](const R& ap) {
             // The vector is one byte longer than the stated size: 7 bytes of configuration are
             // kept in 8.
             return ap.TAPISizeDeviceConfig == sizeof kDeviceConfig &&
                    ap.TAPIDeviceConfig.size() == sizeof kDeviceConfig + 1 &&
                    std::equal(kDeviceConfig, kDeviceConfig + sizeof kDeviceConfig,
                               ap.TAPIDeviceConfig.begin());
         }},
        Field("AreaCode", &R::AreaCode, std::string("03")),
        Field("PhoneNumber", &R::PhoneNumber, std::string("1234-5678")),
        // "東京 ｱｸｾｽ" in Shift-JIS: double-byte and half-width kana.
        Field("APName", &R::APName, std::string("\x93\x8C\x8B\x9E \xB1\xB8\xBE\xBD")),
        Field("Route", &R::Route, 7),
        Field("Enable", &R::Enable, 0),
        Field("TelnetName", &R::TelnetName, std::string("192.0.2.17")),
        Field("TelnetPort", &R::TelnetPort, std::string("2323")),
        Field("Script", &R::Script, std::string("[login:]guest'*[word:]s3cret'")),
        // "米国 (1)"
        Field("CountryName", &R::CountryName, std::string("\x95\xC4\x8D\x91 (1)")),
        Field("DisconnectAfterLogout", &R::DisconnectAfterLogout, 0),
        Field("DialupName", &R::DialupName, std::string("Office line")),
        Field("Strelline", &R::Strelline, 1),
        Field("ShowRasNext", &R::ShowRasNext, 1),
        Field("PortDevice", &R::PortDevice, std::string("/dev/ttyUSB0")),
    };
}

AccessPointRecord NamedRecord(const std::string& name)
{
    AccessPointRecord ap;
    ap.APName = name;
    ap.PhoneNumber = "0120-" + name;
    return ap;
}

// A profile folder of its own for each test, never the member's real one.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "velumin-ap-XXXXXX").string();
        // mkdtemp writes the final name over the six X's in the string's own buffer, so tmpl holds
        // the real path afterwards.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_folder = tmpl;
        CProfile::Instance().SetFolder(m_folder);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }

    // The application profile file as it stands on disk.
    std::string ProfileText() const
    {
        std::ifstream in(m_folder / "velumin.ini", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool HasSection(const std::string& name) const
    {
        // The brackets and the line end belong to the search: AP1 must not be found in AP10.
        return ProfileText().find("[" + name + "]\n") != std::string::npos;
    }
    ProfileKey Section(const std::string& name) { return CProfile::Instance().OpenSection(name); }

    // The profile is read and not saved back, so a test can call this between two changes to the
    // file.
    std::vector<std::string> LoadedNames(const ModemData& modems = ModemData())
    {
        ConnectionSettings settings;
        settings.Load(profile, modems);
        std::vector<std::string> names;
        for (int i = 0; i < settings.GetList().GetCount(); ++i)
            names.push_back(settings.GetList().GetAt(i)->APName);
        return names;
    }
    void SaveRecords(const std::vector<AccessPointRecord>& records)
    {
        ConnectionSettings settings;
        // Save writes nothing before a load, so even a list that is about to be replaced whole has
        // to be loaded first.
        settings.Load(profile, ModemData());
        settings.GetList().Assign(records);
        settings.Save(profile);
    }
    // The first record that the profile gives, with these modem data.
    AccessPointRecord LoadFirst(const ModemData& modems = ModemData())
    {
        ConnectionSettings settings;
        settings.Load(profile, modems);
        // An ASSERT would return without a value, which a function with a result cannot do. The
        // check is therefore an EXPECT, and an empty list gives a default record for the caller to
        // go on with.
        EXPECT_GE(settings.GetList().GetCount(), 1);
        return settings.GetList().IsEmpty() ? AccessPointRecord() : *settings.GetList().GetAt(0);
    }
    std::string DataFile(const char* name) const { return std::string(VELUMIN_TEST_DATA) + "/" + name; }

    fs::path m_folder;
    AppConnectionProfile profile;
};

}  // namespace

// ---------------------------------------------------------------- the record

TEST(AccessPointRecord, NewRecordHasTheDefaults)
{
    const AccessPointRecord ap;
    EXPECT_EQ(ap.Line, LINE_TAPI);
    EXPECT_EQ(ap.DialType, 0);
    EXPECT_EQ(ap.CdAlwaysOn, 0);
    EXPECT_EQ(ap.Port, 0);
    EXPECT_EQ(ap.Flow, 1);
    EXPECT_EQ(ap.BaudRate, 38400);
    EXPECT_EQ(ap.ModemName, "Others");
    EXPECT_EQ(ap.Init1, "ATZ");
    EXPECT_EQ(ap.Init2, "ATE1Q0V1&C1&D2&S1S0=0");
    EXPECT_EQ(ap.Init3, "AT");
    EXPECT_EQ(ap.V42 + ap.MNP + ap.Compress + ap.NoCompress, "");
    EXPECT_EQ(ap.TAPIPermanentLineID, 0u);
    EXPECT_EQ(ap.TAPISizeDeviceConfig, 0u);
    EXPECT_TRUE(ap.TAPIDeviceConfig.empty());
    EXPECT_EQ(ap.AreaCode + ap.PhoneNumber + ap.APName, "");
    EXPECT_EQ(ap.Route, 3);
    EXPECT_EQ(ap.Enable, 1);
    EXPECT_FALSE(ap.TelnetName.empty());
    EXPECT_EQ(ap.TelnetPort, "telnet");
    EXPECT_EQ(ap.Script, "");
    EXPECT_EQ(ap.CountryName, "\x93\xFA\x96\x7B (81)");  // 日本 (81)
    EXPECT_EQ(ap.DisconnectAfterLogout, 1);
    EXPECT_EQ(ap.DialupName, "");
    EXPECT_EQ(ap.Strelline, 0);
    EXPECT_EQ(ap.ShowRasNext, 0);
    EXPECT_EQ(ap.PortDevice, "");
}

TEST(AccessPointRecord, CopyHasEveryFieldAndItsOwnDeviceConfig)
{
    AccessPointRecord original;
    for (const FieldCase& f : AllFields())
        f.set(original);
    AccessPointRecord copy(original);
    for (const FieldCase& f : AllFields())
        EXPECT_TRUE(f.isSet(copy)) << f.key;
    // Two separate buffers are needed: after the first byte of the original becomes 0x55, the copy
    // must still show 0x10.
    ASSERT_NE(copy.TAPIDeviceConfig.data(), original.TAPIDeviceConfig.data());
    original.TAPIDeviceConfig[0] = 0x55;
    EXPECT_EQ(copy.TAPIDeviceConfig[0], kDeviceConfig[0]);
    EXPECT_EQ(copy.TAPIDeviceConfig.back(), 0) << "the block holds size + 1 bytes";

    AccessPointRecord assigned;
    assigned = original;
    EXPECT_EQ(assigned.TAPIDeviceConfig[0], 0x55);
}

TEST(AccessPointRecord, SizeWithoutBlockIsNoDeviceConfig)
{
    AccessPointRecord sizeOnly;
    // A size with no bytes behind it contradicts itself. Copying settles that by setting the size
    // to 0 instead of carrying 40 along.
    sizeOnly.TAPISizeDeviceConfig = 40;
    const AccessPointRecord copy(sizeOnly);
    EXPECT_EQ(copy.TAPISizeDeviceConfig, 0u);
    EXPECT_TRUE(copy.TAPIDeviceConfig.empty());

    AccessPointRecord empty;
    empty.SetDeviceConfig(kDeviceConfig, 0);
    EXPECT_FALSE(empty.HasDeviceConfig());
}

TEST(AccessPointRecord, SerialDevicePath)
{
    // Ports 1 to 9 map to ttyS0 to ttyS8, one lower than the port number, and the other numbers
    // here give an empty path. An absolute device name wins over the port, even over port 0. A
    // refused one falls back to the port: 3 with ttyUSB0 gives /dev/ttyS2.
    struct {
        int32_t port;
        const char* override_;
        const char* path;
    } cases[] = {
        {0, "", ""},
        {1, "", "/dev/ttyS0"},
        {9, "", "/dev/ttyS8"},
        {10, "", ""},
        {-1, "", ""},
        {2, "/dev/pts/7", "/dev/pts/7"},
        {0, "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {3, "ttyUSB0", "/dev/ttyS2"},          // relative: not taken
        {3, "/dev/tty\nS1", "/dev/ttyS2"},      // control character: not taken
    };
    for (const auto& c : cases) {
        AccessPointRecord ap;
        ap.Port = c.port;
        ap.PortDevice = c.override_;
        EXPECT_EQ(ap.GetSerialDevicePath(), c.path) << c.port << " " << c.override_;
    }
}

// ---------------------------------------------------------------- secrets

TEST(ProfileSecret, RoundTripsAnyBytesAndHidesThem)
{
    const std::string samples[] = {
        "s3cret", "[login:]guest'*[Password:]pa55'", std::string("\x00\x01\xFF", 3),
        "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68",  // パスワード
        std::string(2000, 'x')};
    for (const std::string& s : samples) {
        const std::string stored = ObscureProfileSecret(s);
        EXPECT_TRUE(IsObscuredProfileSecret(stored));
        EXPECT_EQ(stored.find(s.substr(0, 4)), std::string::npos);
        for (unsigned char c : stored)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "one plain line of the profile";
        EXPECT_EQ(RevealProfileSecret(stored), s);
    }
    EXPECT_EQ(ObscureProfileSecret(""), "");
    EXPECT_EQ(RevealProfileSecret(""), "");
}

TEST(ProfileSecret, PlainValueIsTakenAndDamagedValueIsDropped)
{
    EXPECT_EQ(RevealProfileSecret("[login:]guest'"), "[login:]guest'");
    // A value that begins with ~S1: is taken as stored digits. When these cannot be read the
    // result is an empty string; the damaged value is not passed on as if it were plain text.
    const std::string stored = ObscureProfileSecret("s3cret");
    EXPECT_EQ(RevealProfileSecret(stored.substr(0, stored.size() - 1)), "");  // odd digits
    EXPECT_EQ(RevealProfileSecret("~S1:12"), "");                             // no salt
    EXPECT_EQ(RevealProfileSecret("~S1:0000000zz1"), "");                      // not hex
}

// ---------------------------------------------------------------- profile

TEST_F(ProfileTest, EveryFieldRoundTrips)
{
    AccessPointRecord ap;
    for (const FieldCase& f : AllFields()) {
        // If a test value were also the default, the field could be lost on the way and still look
        // right.
        EXPECT_FALSE(f.isSet(ap)) << f.key << " has the test value by default";
        f.set(ap);
    }
    SaveRecords({ap});
    for (const FieldCase& f : AllFields())
        EXPECT_TRUE(Section("AP0").HasValue(f.key)) << f.key << " is stored under its own key";

    // This list has no entry but key 0, so the stored modem name is not found and the modem
    // strings come back as saved.
    const AccessPointRecord loaded = LoadFirst(ModemsFrom({{"Name", {{"0", "Others"}}}}));
    for (const FieldCase& f : AllFields())
        EXPECT_TRUE(f.isSet(loaded)) << f.key;
}

TEST_F(ProfileTest, ScriptIsStoredObscuredUnderItsKey)
{
    AccessPointRecord ap;
    ap.Script = "[word:]s3cret'";
    SaveRecords({ap});
    EXPECT_EQ(ProfileText().find("s3cret"), std::string::npos);
    EXPECT_TRUE(IsObscuredProfileSecret(Section("AP0").GetString("Script", "")));
    EXPECT_EQ(LoadFirst().Script, "[word:]s3cret'");

    Section("AP0").SetString("Script", "[word:]typed'");  // edited by hand
    EXPECT_EQ(LoadFirst().Script, "[word:]typed'");
    // Loading and saving is enough to turn the hand-written text into the stored form; nothing in
    // the record is changed in between.
    ConnectionSettings settings;
    settings.Load(profile, ModemData());
    settings.Save(profile);
    EXPECT_EQ(ProfileText().find("typed"), std::string::npos) << "obscured at the next save";
    EXPECT_EQ(LoadFirst().Script, "[word:]typed'");
}

TEST_F(ProfileTest, SaveWithoutChangesLeavesTheFileAlone)
{
    AccessPointRecord ap;
    for (const FieldCase& f : AllFields())
        f.set(ap);
    // The first record includes Script, so storing it with a new salt at the second save would
    // change the file and be caught.
    SaveRecords({ap, NamedRecord("b")});
    const auto stamp = [&] {
        struct stat st {};
        ::stat((m_folder / "velumin.ini").c_str(), &st);
        // The inode changes when the file is replaced by another, the time when it is written in
        // place. The time is joined into nanoseconds: 2 s and 5 ns give 2,000,000,005.
        return std::pair(st.st_ino, st.st_mtim.tv_nsec + st.st_mtim.tv_sec * 1'000'000'000LL);
    };
    const auto before = stamp();
    ConnectionSettings settings;
    settings.Load(profile, ModemData());
    settings.Save(profile);
    EXPECT_EQ(stamp(), before);
}

TEST_F(ProfileTest, SettingsRoundTripAndDefaults)
{
    ConnectionSettings fresh;
    fresh.Load(profile, ModemData());
    EXPECT_EQ(fresh.GetList().GetCount(), 0);
    EXPECT_EQ(fresh.PlaceAreaCode + fresh.PrefixCode, "");
    EXPECT_EQ(fresh.Redial, 0);
    EXPECT_EQ(fresh.RedialInterval, 60);
    EXPECT_EQ(fresh.RedialMaxCount, 3);
    fresh.PlaceAreaCode = "06";
    fresh.PrefixCode = "0,";
    fresh.Redial = 1;
    fresh.RedialInterval = 15;
    fresh.RedialMaxCount = 9;
    fresh.Save(profile);

    ConnectionSettings again;
    again.Load(profile, ModemData());
    EXPECT_EQ(again.PlaceAreaCode, "06");
    EXPECT_EQ(again.PrefixCode, "0,");
    EXPECT_EQ(again.Redial, 1);
    EXPECT_EQ(again.RedialInterval, 15);
    EXPECT_EQ(again.RedialMaxCount, 9);
    // 99 is the answer for a missing key, so 0 proves that the count was written for an empty list
    // too.
    EXPECT_EQ(Section("Settings").GetDword("NumberOfAP", 99), 0u);
}

TEST_F(ProfileTest, CancelEventsLiveFromLoadToSave)
{
    ConnectionSettings settings;
    EXPECT_EQ(settings.GetFileCheckCancelEvent(), nullptr);
    // An unloaded object has an empty list, and writing that out would drop access points already
    // stored in a profile.
    settings.Save(profile);
    EXPECT_FALSE(fs::exists(m_folder / "velumin.ini")) << "nothing is saved before a load";

    settings.Load(profile, ModemData());
    // Use both pointers up to the save below and not past it, as the getters give null from then
    // on.
    CEvent* fileCheck = settings.GetFileCheckCancelEvent();
    CEvent* logImport = settings.GetLogImportCancelEvent();
    ASSERT_NE(fileCheck, nullptr);
    ASSERT_NE(logImport, nullptr);
    EXPECT_NE(fileCheck, logImport);
    EXPECT_FALSE(fileCheck->IsSet());
    logImport->SetEvent();
    // A wait of 0 returns at once. On an auto-reset event a successful wait would clear the
    // signal, so the next check tells the two kinds apart.
    EXPECT_TRUE(logImport->Wait(0));
    EXPECT_TRUE(logImport->IsSet()) << "manual reset";
    EXPECT_FALSE(fileCheck->IsSet());

    // A save ends the loaded state: events, list and flag go back to what they were before Load,
    // and another Load is needed before the next save.
    settings.Save(profile);
    EXPECT_EQ(settings.GetFileCheckCancelEvent(), nullptr);
    EXPECT_EQ(settings.GetLogImportCancelEvent(), nullptr);
    EXPECT_FALSE(settings.IsLoaded());
    EXPECT_EQ(settings.GetList().GetCount(), 0);
}

TEST_F(ProfileTest, ListOrderIsKeptOverSaveAndLoad)
{
    SaveRecords({NamedRecord("c"), NamedRecord("a"), NamedRecord("b")});
    EXPECT_EQ(Section("Settings").GetDword("NumberOfAP", 0), 3u);
    EXPECT_EQ(Section("AP0").GetString("APName", ""), "c");
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"c", "a", "b"}));

    ConnectionSettings settings;
    settings.Load(profile, ModemData());
    // Takes the record at 2 out and puts it in front: c, a, b becomes b, c, a.
    settings.GetList().Move(2, 0);
    settings.Save(profile);
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(ProfileTest, DeletedAccessPointLeavesNoSection)
{
    AccessPointRecord withConfig = NamedRecord("b");
    withConfig.SetDeviceConfig(kDeviceConfig, sizeof kDeviceConfig);
    withConfig.Flow = FLOW_XONXOFF;
    withConfig.Script = "[word:]s3cret'";
    SaveRecords({NamedRecord("a"), withConfig, NamedRecord("c")});
    // A section past the stored count, which no record in the list stands for; the save has to
    // find and remove it as well.
    Section("AP7").SetString("APName", "left behind by a crash");

    ConnectionSettings settings;
    settings.Load(profile, ModemData());
    // c moves up from AP2 into AP1, the section b had. The save must clear b's values there, since
    // c has no device configuration of its own to write over them.
    settings.GetList().RemoveAt(1);
    settings.Save(profile);

    EXPECT_FALSE(HasSection("AP2"));
    EXPECT_FALSE(HasSection("AP7"));
    EXPECT_TRUE(HasSection("AP1"));
    EXPECT_EQ(Section("Settings").GetDword("NumberOfAP", 0), 2u);
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"a", "c"}));
    ConnectionSettings after;
    after.Load(profile, ModemData());
    const AccessPointRecord* c = after.GetList().GetAt(1);
    EXPECT_FALSE(c->HasDeviceConfig()) << "nothing of the deleted record stays in its section";
    EXPECT_EQ(c->Flow, FLOW_RTSCTS);
    EXPECT_EQ(c->Script, "");
}

TEST_F(ProfileTest, CountIsCheckedAgainstTheSections)
{
    SaveRecords({NamedRecord("a"), NamedRecord("b"), NamedRecord("c")});
    Section("AP1").DeleteSection();
    // With the count at its largest value, a load that relied on it would run through four billion
    // sections. The result has to come from AP0 and AP2, with the hole at AP1 skipped.
    Section("Settings").SetDword("NumberOfAP", 0xFFFFFFFFu);
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"a", "c"}));

    // A count of 2 covers AP0 and AP1. AP1 is gone and AP2, which holds c, lies beyond it, so just
    // a is left.
    Section("Settings").SetDword("NumberOfAP", 2);
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"a"})) << "sections beyond the count";
}

TEST_F(ProfileTest, DamagedDeviceConfigIsDropped)
{
    // The stored text 1000FF7F800001 is 14 digits, or 7 bytes, so 7 would be its right size. Each
    // case leaves the block out, breaks that match or spoils the digits, and size and block have
    // to be dropped together.
    struct {
        const char* what;
        uint32_t size;
        const char* stored;  // the value as the profile file holds it; null: none
    } cases[] = {
        {"no block", 7, nullptr},
        {"block shorter than its size", 8, "1000FF7F800001"},
        {"block longer than its size", 6, "1000FF7F800001"},
        {"absurd size", 0x7FFFFFFFu, "1000FF7F800001"},
        {"not hexadecimal", 7, "1000FF7F8000zz"},
    };
    for (const auto& c : cases) {
        SaveRecords({NamedRecord("a")});
        Section("AP0").SetDword("TAPISizeDeviceConfig", c.size);
        if (c.stored)
            Section("AP0").SetString("TAPIDeviceConfig", c.stored);
        const AccessPointRecord ap = LoadFirst();
        EXPECT_EQ(ap.TAPISizeDeviceConfig, 0u) << c.what;
        EXPECT_TRUE(ap.TAPIDeviceConfig.empty()) << c.what;
    }
}

TEST_F(ProfileTest, ProcessWideSettingsUseTheApplicationProfile)
{
    // The path has to be set before the load, which reads the model list from it; the Init3 check
    // below shows that it was used.
    SetModemDataPath(DataFile("modemdat-model-at-key-5.ini"));
    AccessPointRecord ap = NamedRecord("first");
    ap.ModemName = "Model E";
    SaveRecords({ap, NamedRecord("second")});

    LoadConnectionSettings();
    ConnectionSettings& settings = GetConnectionSettings();
    ASSERT_TRUE(settings.IsLoaded());
    EXPECT_EQ(GetModemData().GetCount(), 6);
    ASSERT_EQ(settings.GetList().GetCount(), 2);
    EXPECT_EQ(settings.GetList().GetAt(0)->Init3, "AT&K3");
    settings.GetList().GetAt(1)->APName = "renamed";
    SaveConnectionSettings();
    EXPECT_FALSE(settings.IsLoaded());
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"first", "renamed"}));
    // The path is shared by the whole process and would otherwise carry over into later tests.
    SetModemDataPath("");
}

// ---------------------------------------------------------------- modem data

TEST_F(ProfileTest, KnownModelOverridesTheProfileStrings)
{
    ModemData modems;
    ASSERT_TRUE(modems.LoadFile(DataFile("modemdat-model-at-key-5.ini")));
    AccessPointRecord ap;
    for (const FieldCase& f : AllFields())
        f.set(ap);
    // Put in after the loop, which sets an unlisted model name. Model E is in the file, so the
    // modem strings of the file come back in place of those stored just below.
    ap.ModemName = "Model E";
    SaveRecords({ap});

    ConnectionSettings settings;
    settings.Load(profile, modems);
    // This pointer is good until the save below, which empties the list.
    const AccessPointRecord* loaded = settings.GetList().GetAt(0);
    EXPECT_EQ(loaded->Init1, "ATZ") << "built-in, not the profile's AT&F";
    EXPECT_EQ(loaded->Init2, "ATE1Q0V1&C1&D2&S1S0=0");
    EXPECT_EQ(loaded->Init3, "AT&K3");
    EXPECT_EQ(loaded->V42, "\\N3");
    EXPECT_EQ(loaded->MNP, "\\N2");
    EXPECT_EQ(loaded->Compress, "%C1");
    EXPECT_EQ(loaded->NoCompress, "%C0");
    EXPECT_EQ(loaded->APName, ap.APName) << "the other fields stay the profile's";

    // Saving writes the file's strings to the profile; the next load takes them
    // from the file again, whatever the profile says by then.
    settings.Save(profile);
    EXPECT_EQ(Section("AP0").GetString("Init3", ""), "AT&K3");
    Section("AP0").SetString("Init3", "ATX0");
    Section("AP0").SetString("Init1", "AT&F");
    const AccessPointRecord again = LoadFirst(modems);
    EXPECT_EQ(again.Init3, "AT&K3");
    EXPECT_EQ(again.Init1, "ATZ");
}

TEST_F(ProfileTest, ModelWithoutStringsGetsEmptyOnes)
{
    AccessPointRecord ap;
    ap.ModemName = "Model B";
    // Model B is in the list without any strings. A known model replaces the profile's strings
    // even with nothing, so this \N3 has to disappear.
    ap.V42 = "\\N3";
    SaveRecords({ap});
    const AccessPointRecord loaded = LoadFirst(FiveModems());
    EXPECT_EQ(loaded.Init3, "");
    EXPECT_EQ(loaded.V42, "");
}

TEST_F(ProfileTest, OtherNamesKeepTheProfileStrings)
{
    // Key "0"'s own name, none, another case, another spelling, not listed.
    const char* names[] = {"Others", "", "model e", "Model E.", "Unlisted"};
    // Names are compared exactly, by case and full spelling, and key 0 does not count as a model.
    // In each of these cases the strings stored in the profile stay.
    for (const char* name : names) {
        AccessPointRecord ap;
        ap.ModemName = name;
        ap.Init1 = "AT&F";
        ap.Init3 = "ATX0";
        ap.V42 = "+ES=3";
        SaveRecords({ap});
        const AccessPointRecord loaded = LoadFirst(FiveModems());
        EXPECT_EQ(loaded.ModemName, name);
        EXPECT_EQ(loaded.Init1, "AT&F") << "'" << name << "'";
        EXPECT_EQ(loaded.Init3, "ATX0") << "'" << name << "'";
        EXPECT_EQ(loaded.V42, "+ES=3") << "'" << name << "'";
    }
}

TEST_F(ProfileTest, MissingModemDataKeepsTheProfileStrings)
{
    ModemData modems = FiveModems();
    EXPECT_FALSE(modems.LoadFile((m_folder / "MODEMDAT.INI").string()));
    EXPECT_EQ(modems.GetCount(), 0) << "a failed load leaves no old list behind";
    EXPECT_FALSE(modems.LoadFile(m_folder.string())) << "a folder is no file";

    AccessPointRecord ap;
    ap.ModemName = "Model E";
    ap.Init3 = "ATX0";
    SaveRecords({ap});
    EXPECT_EQ(LoadFirst(modems).Init3, "ATX0");
}

TEST(ModemData, DamagedFileKeepsWhatCanBeRead)
{
    ModemData modems;
    ASSERT_TRUE(modems.LoadFile(std::string(VELUMIN_TEST_DATA) + "/modemdat-damaged.ini"));
    // An over-long value is cut to MAX_VALUE. The last name needs its length of 10, three bytes
    // and the seven of the text after them, because the first byte is zero.
    const std::vector<std::string> expected = {
        "Others", "Spaced Model", "Quoted Model",
        "\x83\x82\x83\x66\x83\x80 \x8C\x5E",  // モデム 型, bytes as they stand
        std::string(ModemData::MAX_VALUE, 'L'), std::string("\x00\xFF\x01 binary", 10)};
    EXPECT_EQ(modems.GetModelNames(), expected);

    AccessPointRecord one;
    one.ModemName = "Spaced Model";
    ASSERT_TRUE(modems.ApplyModelStrings(one));
    EXPECT_EQ(one.Init3, "") << "the value under the broken head belongs nowhere";
    EXPECT_EQ(one.V42, "\\N3") << "backslashes are no escapes in this file";
    EXPECT_EQ(one.Compress, "%C1") << "last line without a line end";
    AccessPointRecord two;
    two.ModemName = "Quoted Model";
    ASSERT_TRUE(modems.ApplyModelStrings(two));
    EXPECT_EQ(two.Init3, "AT&K3");
}

TEST(ModemData, OversizedFileIsRefused)
{
    std::string path = (fs::temp_directory_path() / "velumin-modemdat-XXXXXX").string();
    // mkstemp replaces the X's in path and creates the file, leaving an open descriptor. That is
    // closed at once because the stream below opens the file by name.
    const int fd = ::mkstemp(path.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    {
        std::ofstream out(path, std::ios::binary);
        // The names in front are readable and the filler alone reaches MAX_FILE, so the file is
        // too large as a whole and must give no list, not a short one.
        out << "[Name]\n0=Others\n1=Big\n" << std::string(ModemData::MAX_FILE, ';');
    }
    ModemData modems;
    EXPECT_FALSE(modems.LoadFile(path));
    EXPECT_EQ(modems.GetCount(), 0);
    fs::remove(path);
}

TEST(ModemData, ShippedFileListsGenericModels)
{
    ModemData modems;
    ASSERT_TRUE(modems.LoadFile(std::string(VELUMIN_TEST_DATA) + "/../../../src/res/MODEMDAT.INI"));
    const std::vector<std::string> names = modems.GetModelNames();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "Others");
    // Starts at 1 because entry 0 does not count as a known model and has no strings to apply.
    for (size_t k = 1; k < names.size(); ++k) {
        AccessPointRecord ap;
        ap.ModemName = names[k];
        ASSERT_TRUE(modems.ApplyModelStrings(ap)) << names[k];
        // These follow the "AT" of the dial command.
        for (const std::string* s : {&ap.V42, &ap.MNP, &ap.Compress, &ap.NoCompress})
            EXPECT_NE(s->substr(0, 2), "AT") << names[k];
        EXPECT_EQ(ap.Init3.substr(0, 2), "AT") << names[k];
    }
}

TEST(ModemData, ListEndsAtTheFirstMissingOrEmptyName)
{
    // Key 2 is missing, so reading stops after A and the C at key 3 is out of reach.
    const ModemData gap = ModemsFrom({{"Name", {{"0", "Others"}, {"1", "A"}, {"3", "C"}}}});
    EXPECT_EQ(gap.GetModelNames(), (std::vector<std::string>{"Others", "A"}));
    EXPECT_EQ(gap.FindModel("C"), -1);
    const ModemData emptyName = ModemsFrom({{"Name", {{"0", "Others"}, {"1", ""}, {"2", "B"}}}});
    EXPECT_EQ(emptyName.GetCount(), 1);
    const ModemData noZero = ModemsFrom({{"Name", {{"1", "A"}}}});
    EXPECT_EQ(noZero.GetCount(), 0);
}

TEST(ModemData, FirstOfTwoEqualNamesWinsAndValuesAreBounded)
{
    const std::string longInit(400, 'S');
    const ModemData modems = ModemsFrom({
        {"Name", {{"0", "Others"}, {"1", "Twin"}, {"2", "Twin"}, {"3", std::string(300, 'N')}}},
        {"Init3", {{"1", longInit}, {"2", "second"}}},
    });
    EXPECT_EQ(modems.FindModel("Twin"), 1);
    AccessPointRecord ap;
    ap.ModemName = "Twin";
    ASSERT_TRUE(modems.ApplyModelStrings(ap));
    EXPECT_EQ(ap.Init3, longInit.substr(0, ModemData::MAX_VALUE));
    // The name was cut when it was read. The full 300 letters therefore find nothing, while the
    // cut form is found at key 3.
    EXPECT_EQ(modems.FindModel(std::string(300, 'N')), -1);
    EXPECT_EQ(modems.FindModel(std::string(ModemData::MAX_VALUE, 'N')), 3);
}
