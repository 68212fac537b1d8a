/*
 * Checks the helpers that pass work to the desktop through one process-wide IShellServices
 * pointer, together with the template lookup and the stored window placement. A fake shell is
 * installed with SetShellServices before a fixture test and taken out after it; it records what it
 * is asked and answers with values the test has set. Message boxes go a separate way, through the
 * test UI, where replies are queued before the call and the asked IDs are read afterwards. The
 * placement and temporary-copy tests work on real folders and remove them at the end.
 */
#include "store/ShellServices.h"

#include "framework/TestUiServices.h"

#include "store/AttachmentFiles.h"
#include "store/AttachmentRecord.h"
#include "store/ProfileUtil.h"
#include "store/TemplateLookup.h"
#include "platform/Profile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Does nothing on the desktop. The public fields below hold the prepared answers and the recorded
// arguments.
class FakeShell : public IShellServices {
public:
    bool OpenWithShell(const std::string& path, const std::string& folder) override
    {
        // Both ways of opening share one list; the part after the bar is the folder or the word
        // "async", so a test can tell which way was taken.
        opened.push_back(path + "|" + folder);
        return openSucceeds;
    }
    void OpenWithShellAsync(const std::string& path) override { opened.push_back(path + "|async"); }
    // 0 means success and any other value failure; an empty path counts as a failure.
    int DeleteToRecycleBin(const std::string& path) override { return path.empty() ? 1 : 0; }
    std::string BrowseForSaveFile(const std::string& fileName, const std::string& startFolder) override
    {
        // The arguments are noted even when the answer is a cancel, which is an empty chosen path.
        offered = fileName;
        browsedFrom = startFolder;
        return chosen;
    }
    std::string GetKeyName(uint32_t vk) override
    {
        // Uses find, because operator[] would add an empty entry for each unknown key.
        const auto it = keyNames.find(vk);
        return it == keyNames.end() ? std::string() : it->second;
    }
    std::vector<AccelEntry> LoadAccelerators(uint32_t id) override
    {
        // The table exists under the ID 102 alone; a caller asking for another ID gets an empty
        // one.
        return id == 102 ? std::vector<AccelEntry>{{FVIRTKEY, 115, 32771}, {FVIRTKEY | FCONTROL, 'N', 57600}}
                         : std::vector<AccelEntry>();
    }
    int GetWheelScrollLines() override { return wheel; }

    std::vector<std::string> opened;
    bool openSucceeds = true;
    std::string chosen, browsedFrom, offered;
    std::map<uint32_t, std::string> keyNames;
    // Differs from the fallback of 3, so a test can see whether the shell's value was used.
    int wheel = 5;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { SetShellServices(&m_shell); }
    // The installed pointer refers to a member of this fixture, so it has to be cleared before the
    // fixture is destroyed.
    void TearDown() override { SetShellServices(nullptr); }
    FakeShell m_shell;
    CTestUiScope m_ui;
};

}  // namespace

TEST(ShellWithout, QuietAnswers)
{
    SetShellServices(nullptr);
    EXPECT_EQ(ShowMessageBoxId(1105, MB_OK, 0), IDCANCEL);
    // Without a shell the deletion must report failure, or the caller would take the file as gone.
    EXPECT_NE(DeleteToRecycleBin("/tmp/x"), 0);
    std::string folder = "/keep/";
    EXPECT_EQ(BrowseForFile("a.txt", folder), "");
    // The folder is an in-out argument; an empty answer must leave it as it was.
    EXPECT_EQ(folder, "/keep/");
    EXPECT_EQ(GetMouseScrollLines(), 3);
    EXPECT_EQ(GetKeyName(65), "");
    OpenWithShell("/tmp/x", "");  // nothing to show it with; must not fail
}

TEST_F(ShellTest, MessagesUseTheLow16BitsOfTheId)
{
    m_ui.Ui().QueueReply(IDYES);
    // 0x10000 + 1148 is 66684; its low 16 bits give 1148 again, and that is the ID the UI is asked
    // with.
    EXPECT_EQ(ShowMessageBoxId(0x10000 + 1148, MB_ICONEXCLAMATION, 0), IDYES);
    EXPECT_EQ(m_ui.Ui().AskedIds(), std::vector<uint32_t>{1148});
}

TEST_F(ShellTest, OpenFailureShowsMessage1105)
{
    OpenWithShell("/tmp/a.pdf", "/tmp");
    EXPECT_TRUE(m_ui.Ui().AskedIds().empty());
    // The first call has shown that success is silent; from here on the same call meets a failing
    // shell.
    m_shell.openSucceeds = false;
    OpenWithShell("/tmp/b.pdf", "");
    EXPECT_EQ(m_ui.Ui().AskedIds(), std::vector<uint32_t>{1105});
    // The asynchronous way returns no result, so there is no failure to show a message for.
    ShellExecuteAsync("https://example.invalid/");
    EXPECT_EQ(m_shell.opened.back(), "https://example.invalid/|async");
}

TEST_F(ShellTest, BrowseRemembersTheChosenFolder)
{
    // The folder is kept with its final separator but handed to the shell without it. Afterwards
    // it is the chosen path up to and including the last separator.
    std::string folder = "/home/u/save/";
    m_shell.chosen = "/home/u/other/file.bin";
    EXPECT_EQ(BrowseForFile("file.bin", folder), "/home/u/other/file.bin");
    EXPECT_EQ(m_shell.browsedFrom, "/home/u/save");  // without the final separator
    EXPECT_EQ(folder, "/home/u/other/");
    m_shell.chosen.clear();
    EXPECT_EQ(BrowseForFile("file.bin", folder), "");
    EXPECT_EQ(folder, "/home/u/other/");  // a cancel keeps the folder
}

TEST_F(ShellTest, AcceleratorTexts)
{
    m_shell.keyNames = {{18, "Alt"}, {17, "Strg"}, {16, "Umschalt"}, {116, "F5"}, {33, "Bild auf"}};
    // The names have to be in the fake first, as InitKeyNames can take only what the shell returns
    // at that moment.
    InitKeyNames();
    // The modifiers come in the fixed order Alt, Ctrl, Shift, followed by the key. With 33 and all
    // three flags, that gives the names for 18, 17, 16 and 33 joined by plus signs.
    const struct {
        AccelEntry entry;
        const char* text;
    } cases[] = {
        {{FVIRTKEY | FCONTROL, 116, 1}, "Strg+F5"},
        {{FVIRTKEY | FALT | FCONTROL | FSHIFT, 33, 1}, "Alt+Strg+Umschalt+Bild auf"},
        {{FVIRTKEY, 17, 1}, ""},    // a modifier alone
        {{FVIRTKEY, 146, 1}, ""},   // beyond the named keys
        {{FCONTROL, 'A', 1}, "Strg+A"},  // a character entry
        {{FSHIFT, 'b', 1}, "b"},     // Shift counts only with a virtual key
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetAccelKeyText(c.entry), c.text);
    // A name of 40 characters is cut to 31.
    m_shell.keyNames[17] = std::string(40, 'k');
    EXPECT_EQ(GetKeyName(17).size(), 31u);
    m_shell.keyNames = {{18, "Alt"}, {17, "Ctrl"}, {16, "Shift"}};
    // InitKeyNames works on no object of the fixture, so it runs once more with the English names
    // before the test ends.
    InitKeyNames();
    EXPECT_EQ(GetMouseScrollLines(), 5);
    // A wheel setting of 0 lines would not scroll at all, so it is replaced by 3.
    m_shell.wheel = 0;
    EXPECT_EQ(GetMouseScrollLines(), 3);
}

namespace {

// An entry is a pair of template number and flags. Numbers and indexes differ on purpose: number 9
// lies at index 2.
class FakeTemplates : public ITemplateList {
public:
    // Index 0 is the header item.
    std::vector<std::pair<int32_t, uint32_t>> items{{0, TEMPLATE_FLAG_QUOTE}, {5, 0}, {9, TEMPLATE_FLAG_QUOTE}};
    int32_t GetSize() const override { return static_cast<int32_t>(items.size()); }
    int32_t GetNumber(int32_t i) const override { return items[i].first; }
    uint32_t GetFlags(int32_t i) const override { return items[i].second; }
};

}  // namespace

TEST(Templates, NumbersAndChoices)
{
    FakeTemplates list;
    // The result is an index, not a number. Index 0, the header, also stands for a number that is
    // not found and for a missing list.
    EXPECT_EQ(FindTemplateByNumber(&list, 9), 2);
    EXPECT_EQ(FindTemplateByNumber(&list, 0), 0);
    EXPECT_EQ(FindTemplateByNumber(&list, 7), 0);
    EXPECT_EQ(FindTemplateByNumber(nullptr, 9), 0);

    // Choice 0 is number 0 and choice 1 is none (-1). From 2 on, the choice is the index plus one:
    // choice 3 is index 2 and so number 9.
    const struct {
        int32_t choice, number;
    } choices[] = {{0, 0}, {1, -1}, {2, 5}, {3, 9}};
    for (auto c : choices) {
        EXPECT_EQ(TemplateChoiceToNumber(&list, c.choice), c.number);
        EXPECT_EQ(TemplateNumberToChoice(&list, c.number), c.choice);
    }
    EXPECT_EQ(TemplateNumberToChoice(&list, 77), 1);  // unknown number: none
    EXPECT_EQ(TemplateChoiceToNumber(&list, 9), -1);  // past the list
    EXPECT_EQ(TemplateChoiceToNumber(nullptr, 2), -1);
    EXPECT_EQ(TemplateNumberToChoice(nullptr, 5), 1);

    EXPECT_TRUE(IsQuoteEnabled(&list, 0, true));
    EXPECT_FALSE(IsQuoteEnabled(&list, -1, false));
    // For a listed template its own flag decides against the last argument: 5 stays off with true,
    // 9 is on with false.
    EXPECT_FALSE(IsQuoteEnabled(&list, 5, true));
    EXPECT_TRUE(IsQuoteEnabled(&list, 9, false));
    EXPECT_TRUE(IsQuoteEnabled(&list, 77, false));  // the header item's flag
    EXPECT_FALSE(IsQuoteEnabled(nullptr, 9, true));
    FakeTemplates headerOnly;
    headerOnly.items.resize(1);
    EXPECT_EQ(FindTemplateByNumber(&headerOnly, 0), 0);
}

TEST(Placement, RoundTripThroughTheProfile)
{
    std::string t = (fs::temp_directory_path() / "velumin-placement-XXXXXX").string();
    // mkdtemp replaces the X characters inside t, so t holds the real folder name from here on.
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    CProfile::Instance().SetFolder(t);

    WindowPlacement wp;
    wp.flags = 2;
    wp.showCmd = 3;
    wp.minX = -32000;
    wp.minY = -32000;
    // Real values, so that the -1 found after reading can come only from the read.
    wp.maxX = 10;
    wp.maxY = 20;
    wp.left = 100;
    wp.top = 50;
    wp.right = 900;
    wp.bottom = 700;
    ASSERT_TRUE(WriteProfilePlacement("Settings", "WindowPos", wp));
    WindowPlacement back;
    ASSERT_TRUE(ReadProfilePlacement("Settings", "WindowPos", back));
    EXPECT_EQ(back.showCmd, 3u);
    EXPECT_EQ(back.minX, -32000);
    EXPECT_EQ(back.left, 100);
    EXPECT_EQ(back.bottom, 700);
    EXPECT_EQ(back.maxX, -1);  // the maximised position is never restored
    EXPECT_EQ(back.maxY, -1);

    // A placement whose own length field is wrong is copied but reported false.
    wp.length = 40;
    ASSERT_TRUE(WriteProfilePlacement("Settings", "BadLength", wp));
    // A false result does not mean that the output is unchanged: here it has been overwritten, and
    // the maximised position is reset as well.
    EXPECT_FALSE(ReadProfilePlacement("Settings", "BadLength", back));
    EXPECT_EQ(back.length, 40u);
    EXPECT_EQ(back.maxX, -1);

    // Another size, or none, leaves the placement untouched.
    const uint8_t shortValue[10] = {};
    // The 10 bytes do not match the size of a placement, and this is checked before anything is
    // copied.
    ASSERT_TRUE(CProfile::Instance().WriteProfileBinary("Settings", "Short", shortValue, sizeof shortValue));
    WindowPlacement untouched;
    untouched.left = 7;
    EXPECT_FALSE(ReadProfilePlacement("Settings", "Short", untouched));
    EXPECT_FALSE(ReadProfilePlacement("Settings", "Missing", untouched));
    EXPECT_EQ(untouched.left, 7);
    // The default of 0 shows that the reset to -1 is skipped too when nothing was read.
    EXPECT_EQ(untouched.maxX, 0);

    std::error_code ec;
    fs::remove_all(t, ec);
}

TEST_F(ShellTest, AcceleratorTableIsCopiedWhole)
{
    // Starts with five entries to show that the table is replaced and resized, not appended to.
    std::vector<AccelEntry> table(5);
    EXPECT_EQ(CopyAccelerators(table), 2);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].key, 115);
    EXPECT_EQ(table[1].cmd, 57600);
    SetShellServices(nullptr);
    EXPECT_EQ(CopyAccelerators(table), 0);
    // Without a shell the old entries go as well; none of them is left to be used by mistake.
    EXPECT_TRUE(table.empty());
}

TEST_F(ShellTest, TempCopiesStayInAPrivateFolder)
{
    const std::string folder = GetPrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    // The mask leaves the permission bits for owner, group and others; of these, only the owner's
    // may be set.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

    auto writeFile = [](const std::string& path) {
        // The "x" makes fopen fail on an existing file, so a free name must have been found before
        // the writer is called.
        FILE* f = std::fopen(path.c_str(), "wbx");
        if (!f)
            return false;
        std::fputs("content", f);
        return std::fclose(f) == 0;
    };
    // Only the last part of the name is used, with both slash and backslash as separators;
    // otherwise this name would lead out of the folder.
    const std::string first = CreateTempCopy("../../outside.txt", writeFile);
    EXPECT_EQ(first, folder + "/outside.txt");
    const std::string second = CreateTempCopy("C:\\mail\\outside.txt", writeFile);
    EXPECT_EQ(second, folder + "/outside.1.txt");  // an open copy is never overwritten
    // A name that is itself a step upwards has no usable part and becomes "_".
    EXPECT_EQ(CreateTempCopy("..", writeFile), folder + "/_");
    // A finished copy is opened at once, with the private folder as its working folder.
    EXPECT_EQ(m_shell.opened.front(), first + "|" + folder);
    EXPECT_TRUE(m_ui.Ui().AskedIds().empty());

    // An attachment's name is the mail's text (Shift-JIS); the copy that another
    // program opens, and the name the save dialog offers, are the system's UTF-8.
    AttachmentRecord record;
    record.m_strFileName = "\x8C\xA9\x90\xCF\x8F\x91.txt";  // 見積書.txt
    record.m_strContent = "plain";
    record.m_nEncoding = ATTACH_PLAIN;
    EXPECT_EQ(OpenAttachmentCopy(record), folder + "/見積書.txt");
    std::string saveFolder = "/home/u/";
    // The fake's chosen path is still empty, which is the cancel; the offered name is recorded all
    // the same.
    EXPECT_FALSE(SaveAttachmentAs(record, saveFolder));  // the member cancels
    EXPECT_EQ(m_shell.offered, "見積書.txt");

    EXPECT_EQ(CreateTempCopy("broken.bin", [](const std::string&) { return false; }), "");
    // The failed writer is the one event so far that shows a message; the cancelled save has added
    // none.
    EXPECT_EQ(m_ui.Ui().AskedIds(), std::vector<uint32_t>{1148});

    std::error_code ec;
    fs::remove_all(folder, ec);
}
