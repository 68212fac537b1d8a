/*
 * Exercises starting an external player for a sound file, finding such a program on PATH and
 * detecting a sound device, with shell scripts in a fresh temporary folder as players. The scripts
 * run as separate processes, so a test learns what they did by polling for files in that folder or
 * by polling the count of running players. The player command, PATH and that count belong to the
 * whole process, so the teardown resets the first two and waits for the players to end before it
 * deletes the folder.
 */
#include "platform/Sound.h"

#include "platform/Thread.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// No test here plays a sound: the player is always a stand-in script that
// writes down the arguments it was given.

namespace {

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so it needs a writable buffer, and
        // m_folder can be taken from it only after the call.
        std::string tmpl = (fs::temp_directory_path() / "velumin-sound-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_folder = tmpl;
        // Copied into a string, because the pointer from getenv need not survive the setenv calls
        // that tests make.
        const char* path = std::getenv("PATH");
        m_savedPath = path ? path : "";
    }
    void TearDown() override
    {
        SetSoundPlayerCommand({});
        ::setenv("PATH", m_savedPath.c_str(), 1);
        // A script still running could create files while the folder is being deleted, so the wait
        // comes before the removal.
        WaitForPlayers();
        // With an error code, a removal that fails does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }

    // Looks every 10 ms, up to 1000 times, so it gives up after about ten seconds. It does not
    // report a timeout; a test that needs the count at zero checks it afterwards.
    static void WaitForPlayers()
    {
        for (int i = 0; i < 1000 && RunningSoundPlayers() > 0; ++i)
            SleepMs(10);
    }

    fs::path WriteFile(const fs::path& p, const std::string& text, bool executable = false) const
    {
        // The unnamed stream is closed at the end of this statement. That matters for scripts,
        // since Linux refuses to execute a file that is still open for writing.
        std::ofstream(p, std::ios::binary) << text;
        if (executable)
            ::chmod(p.c_str(), 0755);
        return p;
    }

    // A player that writes each argument on a line of args.txt (through a rename,
    // so the file is whole once it exists).
    fs::path RecordingPlayer() const
    {
        // The script puts $0 before its arguments, so the first line of args.txt is the path the
        // player was started by.
        const fs::path out = m_folder / "args.txt";
        return WriteFile(m_folder / "player",
                         "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out.string() +
                             ".tmp'\nmv '" + out.string() + ".tmp' '" + out.string() + "'\n",
                         true);
    }

    std::vector<std::string> WaitForArgs() const
    {
        // On a timeout the stream fails to open and the result is empty, so the comparison in the
        // test fails instead of the test hanging.
        const fs::path out = m_folder / "args.txt";
        for (int i = 0; i < 1000 && !fs::exists(out); ++i)
            SleepMs(10);
        std::ifstream in(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    fs::path m_folder;
    std::string m_savedPath;
};

}  // namespace

TEST_F(SoundTest, FileNameIsOneArgumentWhateverItHolds)
{
    const fs::path player = RecordingPlayer();
    SetSoundPlayerCommand({player.string()});
    // If this name went through a shell, the semicolon could end the command and touch could
    // create "pwned". The checks below look for it both in the test folder and in the current
    // directory.
    const fs::path wav = WriteFile(m_folder / "it's a \"new\" mail; touch pwned $(id).wav", "RIFF");
    ASSERT_TRUE(PlaySoundFile(wav.string()));
    EXPECT_EQ(WaitForArgs(), (std::vector<std::string>{player.string(), wav.string()}));
    WaitForPlayers();
    EXPECT_FALSE(fs::exists(m_folder / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_EQ(RunningSoundPlayers(), 0);
}

TEST_F(SoundTest, ArgumentVectors)
{
    // The file goes after the program and its options. A name that starts with a dash gets "./" in
    // front, which still names the same file but no longer reads as an option.
    const std::vector<std::string> aplay = {"/usr/bin/aplay", "-q"};
    const struct {
        const char* file;
        std::vector<std::string> argv;
    } cases[] = {
        {"/snd/new mail.wav", {"/usr/bin/aplay", "-q", "/snd/new mail.wav"}},
        {"a;b 'c' \"d\".wav", {"/usr/bin/aplay", "-q", "a;b 'c' \"d\".wav"}},
        {"-D hw:0.wav", {"/usr/bin/aplay", "-q", "./-D hw:0.wav"}},  // never an option
        {"--help", {"/usr/bin/aplay", "-q", "./--help"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakePlayerArgv(aplay, c.file), c.argv) << c.file;
}

TEST_F(SoundTest, NothingStartsWithoutAFile)
{
    // A working player is installed and set, so the refusals below are due to the file and not to
    // a missing program.
    RecordingPlayer();
    SetSoundPlayerCommand({(m_folder / "player").string()});
    EXPECT_FALSE(PlaySoundFile(""));
    EXPECT_FALSE(PlaySoundFile((m_folder / "missing.wav").string()));
    EXPECT_FALSE(PlaySoundFile(m_folder.string()));  // a folder
    // Gives a player started by mistake time to write args.txt; checked at once, the file could be
    // absent merely because the script had not got that far.
    SleepMs(50);
    EXPECT_FALSE(fs::exists(m_folder / "args.txt"));
}

TEST_F(SoundTest, OnlyAbsoluteProgramsAreStarted)
{
    EXPECT_FALSE(SpawnDetached({}));
    EXPECT_FALSE(SpawnDetached({"player"}));
    EXPECT_FALSE(SpawnDetached({(m_folder / "no-such-player").string()}));
    EXPECT_EQ(RunningSoundPlayers(), 0);
}

TEST_F(SoundTest, PlayersAtOnceAreBounded)
{
    // Each stand-in waits (at most ten seconds) until the test lets it go.
    const fs::path release = m_folder / "release";
    const fs::path player = WriteFile(m_folder / "waiting-player",
                                      "#!/bin/sh\ni=0\nwhile [ ! -e '" + release.string() +
                                          "' ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n",
                                      true);
    // Takes up all the places. The next start must then be refused, not queued, and once the
    // scripts see the release file and end, the places must be free again.
    for (int i = 0; i < kMaxSoundPlayers; ++i)
        EXPECT_TRUE(SpawnDetached({player.string()})) << i;
    EXPECT_FALSE(SpawnDetached({player.string()}));
    WriteFile(release, "");
    WaitForPlayers();
    EXPECT_EQ(RunningSoundPlayers(), 0);
    // The release file still exists, so this last player leaves its loop at once.
    EXPECT_TRUE(SpawnDetached({player.string()}));
}

TEST_F(SoundTest, PlayerIsFoundOnPathInOrder)
{
    const fs::path bin = m_folder / "bin";
    fs::create_directories(bin);
    // aplay is preferred to paplay and paplay to pw-play, whatever the order of installation, and
    // of the three aplay alone gets an option. PATH holds nothing but bin, so players installed on
    // the machine do not count.
    const struct {
        std::vector<const char*> installed;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, {}},
        {{"pw-play"}, {(bin / "pw-play").string()}},
        {{"pw-play", "paplay"}, {(bin / "paplay").string()}},
        {{"pw-play", "paplay", "aplay"}, {(bin / "aplay").string(), "-q"}},
    };
    for (const auto& c : cases) {
        fs::remove_all(bin);
        fs::create_directories(bin);
        for (const char* name : c.installed)
            WriteFile(bin / name, "#!/bin/sh\n", true);
        ::setenv("PATH", bin.c_str(), 1);
        EXPECT_EQ(FindSoundPlayer(), c.expected) << c.installed.size();
    }
    // Not executable, relative or empty entries are passed over.
    fs::remove_all(bin);
    fs::create_directories(bin);
    WriteFile(bin / "aplay", "#!/bin/sh\n", false);
    ::setenv("PATH", (bin.string() + "::.:bin").c_str(), 1);
    const fs::path cwd = fs::current_path();
    // The current directory belongs to the whole process. It is moved so that the relative entry
    // "bin" names the folder just filled, and put back before the teardown deletes m_folder.
    fs::current_path(m_folder);
    EXPECT_EQ(FindSoundPlayer(), std::vector<std::string>{});
    fs::current_path(cwd);
}

TEST_F(SoundTest, SoundDeviceOrServer)
{
    const fs::path snd = m_folder / "snd";
    const fs::path run = m_folder / "run";
    // In ALSA's names pcmC0D0p is a playback stream and pcmC0D0c a capture one, so the second case
    // has device files and still expects false. Plain empty files stand for devices and sockets,
    // so the answer must come without opening a device or connecting.
    const struct {
        const char* what;
        std::vector<std::string> devices;  // under snd/
        std::vector<std::string> runtime;  // under run/
        const char* pulseServer;
        bool expected;
    } cases[] = {
        {"nothing", {}, {}, nullptr, false},
        {"capture and control only", {"pcmC0D0c", "controlC0", "timer"}, {}, nullptr, false},
        {"playback device", {"controlC0", "pcmC0D0p"}, {}, nullptr, true},
        {"PulseAudio socket", {}, {"pulse/native"}, nullptr, true},
        {"PipeWire socket", {}, {"pipewire-0"}, nullptr, true},
        {"PULSE_SERVER", {}, {}, "tcp:localhost", true},
        {"empty PULSE_SERVER", {}, {}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(snd);
        fs::remove_all(run);
        fs::create_directories(snd);
        fs::create_directories(run);
        for (const std::string& d : c.devices)
            WriteFile(snd / d, "");
        for (const std::string& r : c.runtime) {
            // "pulse/native" lies one folder deeper than run, so its parent has to be made first.
            fs::create_directories((run / r).parent_path());
            WriteFile(run / r, "");
        }
        EXPECT_EQ(HasSoundDeviceAt(snd, run, c.pulseServer), c.expected);
    }
    // A device folder that does not exist and an empty runtime path count as no sound.
    EXPECT_FALSE(HasSoundDeviceAt(m_folder / "none", "", nullptr));
}
