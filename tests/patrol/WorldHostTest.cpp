// The stand-in host serving a world from its file: the file's sections and how
// a later one changes an earlier one, the forms a room prints its messages in,
// and a post of one session that the next session reads, with its line in the
// record.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Codepage.h"
#include "testhost/HostChannel.h"
#include "testhost/HostSession.h"
#include "testhost/HostWorldFile.h"
#include "testhost/WorldHost.h"

namespace {

// A client that sends its lines one by one and keeps what the host printed.
class ScriptedClient : public IHostChannel {
public:
    explicit ScriptedClient(std::vector<std::string> utf8Lines)
    {
        for (const std::string& l : utf8Lines)
            m_lines.push_back(Utf8ToCp932(l) + "\r");
    }
    int Receive(std::string& data, uint32_t) override
    {
        if (m_next == m_lines.size())
            return -1;
        data += m_lines[m_next++];
        return 1;
    }
    bool Send(std::string_view data) override
    {
        m_printed += data;
        return true;
    }
    bool SendRaw(std::string_view) override { return true; }
    const std::string& Printed() const { return m_printed; }

private:
    std::vector<std::string> m_lines;
    size_t m_next = 0;
    std::string m_printed;
};

class WorldHost : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() /
                   ("world-host-" + std::to_string(::getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        std::filesystem::copy_file(VELUMIN_TEST_TOOLS "/../testhost/worlds/sample.world", m_folder / "sample.world");
        std::filesystem::copy_file(VELUMIN_TEST_TOOLS "/../testhost/worlds/sample-tool.bin",
                                   m_folder / "sample-tool.bin");
        m_world = std::make_unique<CWorldHost>((m_folder / "sample.world").string());
        std::string error;
        ASSERT_TRUE(m_world->Check(&error)) << error;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // One session of the member with these lines after the login; what the host printed.
    std::string Session(std::vector<std::string> lines)
    {
        lines.insert(lines.begin(), {"SVC", "KAV00001", "pass1234"});
        ScriptedClient client(lines);
        CHostScenario scenario = m_world->SessionScenario();
        CHostKnobs knobs;
        CHostTranscript transcript;
        std::atomic<bool> stop{false};
        CHostSession session(scenario, client, knobs, transcript, stop);
        const HostEnd how = session.Run(scenario.telnetStart);
        m_world->SessionEnded(how, transcript);
        return Cp932ToUtf8(client.Printed());
    }

    std::filesystem::path m_folder;
    std::unique_ptr<CWorldHost> m_world;
};

TEST(WorldFile, ALaterSectionOfTheSameNameReplacesTheKeysItGives)
{
    CHostWorldFile file;
    std::string error;
    ASSERT_TRUE(file.ReadText("# a world\n[room F 1]\nname = one\npointer = 2\n\n[message F 1 1]\nbody = a\nbody = b\n"
                              "[room F 1]\npointer = 5\n[message F 1 1]\nbody = c\\n\\sd\n",
                              "w", &error))
        << error;
    const HostWorldSection* room = file.Find("room", {"F", "1"});
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->Get("name"), "one");
    EXPECT_EQ(room->Int("pointer"), 5);
    EXPECT_EQ(file.Find("message", {"F", "1", "1"})->All("body"), std::vector<std::string>{"c\n d"});
    EXPECT_EQ(file.OfKind("room").size(), 1u);

    for (const char* bad : {"key = before a section\n", "[room\n", "[room F 1]\nno equals sign\n", "[]\n"}) {
        CHostWorldFile broken;
        EXPECT_FALSE(broken.ReadText(bad, "w", &error)) << bad;
        EXPECT_EQ(error.rfind("w:", 0), 0u) << error;
    }
    EXPECT_EQ(HostWorldUnescape(HostWorldEscape(" a\tb\\c\r\n ")), " a\tb\\c\r\n ");
}

TEST_F(WorldHost, ARoomPrintsItsMessagesInTheFormsTheWorldGivesIt)
{
    const std::string printed = Session({"GO TEST", "MES 1", "#1", "MES 2", "#1", "BYE"});
    // Room 1: the number blank-padded, the end mark at the start of the next line.
    EXPECT_NE(printed.find("  1/      KAV00002  さくら"), std::string::npos) << printed;
    EXPECT_NE(printed.find("よろしくお願いします。\r\n \b"), std::string::npos);
    // Room 2: zero-padded, the end mark ending the text's last line.
    EXPECT_NE(printed.find("001/      KAV00009  はなこ"), std::string::npos);
    EXPECT_NE(printed.find("巡回の予約はどこで決めますか。 \b\r\n"), std::string::npos);
    // The forum's title line in its "GO" form, the other forum's with blanks.
    EXPECT_NE(printed.find("＜テスト広場＞ GO TEST"), std::string::npos);
    EXPECT_NE(Session({"GO HOBBY", "BYE"}).find("＜趣味の部屋＞    HOBBY"), std::string::npos);
}

TEST_F(WorldHost, APostOfOneSessionIsInTheRoomForTheNextAndInTheRecord)
{
    Session({"GO TEST", "MES 1", "COM", "SUB:旅の報告", "行ってきました。", "写真は後で。", "/POST", "BYE"});
    const auto record = CWorldHost::ReadRecord(m_world->RecordPath());
    std::vector<CWorldHost::RecordLine> posts;
    for (const auto& line : record)
        if (line.kind == "post")
            posts.push_back(line);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].Get("place"), "TEST");
    EXPECT_EQ(posts[0].Get("room"), "1");
    EXPECT_EQ(posts[0].Get("number"), "3");
    EXPECT_EQ(posts[0].Get("title"), "旅の報告");
    EXPECT_EQ(posts[0].Get("text"), "行ってきました。\n写真は後で。\n");
    EXPECT_EQ(record.back().kind, "end");
    EXPECT_EQ(record.back().Get("how"), "logout");

    const std::string printed = Session({"GO TEST", "MES 1", "#3", "BYE"});
    EXPECT_NE(printed.find("  3/      KAV00001"), std::string::npos) << printed;
    EXPECT_NE(printed.find("旅の報告"), std::string::npos);
    EXPECT_NE(printed.find("写真は後で。"), std::string::npos);
}

TEST_F(WorldHost, AHandleRegisteredInOneSessionIsTheMembersInTheNext)
{
    Session({"GO HANDLE", "2", "たろう", "1", "1", "", "BYE"});
    std::string handles;
    for (const auto& line : CWorldHost::ReadRecord(m_world->RecordPath()))
        if (line.kind == "handle")
            handles += line.Get("handle") + ";";
    EXPECT_EQ(handles, "たろう;");
    // The second session's handle page knows the member has one: it offers to change it.
    const std::string printed = Session({"GO HANDLE", "2", "E", "BYE"});
    EXPECT_NE(printed.find("ハンドル (1:変更  2:削除  E:終了)"), std::string::npos) << printed;
}

}  // namespace
