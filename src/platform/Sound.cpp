/*
 * Plays sound files by starting an external player program without waiting for it. A request picks
 * a command, the caller's own or the first known player on PATH, checks for an audio device unless
 * the command is the caller's own, appends the file and spawns the process. A detached thread then
 * waits for the child, ends it when it runs too long and gives its slot back. The slot counter,
 * the command and the forced device answer are process-wide; a mutex guards the command, the other
 * two are atomic.
 */
#include "platform/Sound.h"

#include "platform/Thread.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// In order of preference. aplay is quieted so that it does not announce each
// file; the others say nothing unless asked.
struct PlayerChoice {
    const char* name;
    std::vector<std::string> options;
    bool playsOggBell;  // can play the desktop's bell sound (Ogg Vorbis)
};

const std::vector<PlayerChoice>& PlayerChoices()
{
    static const std::vector<PlayerChoice> choices = {
        {"aplay", {"-q"}, false},
        {"paplay", {}, true},
        {"pw-play", {}, true},
    };
    return choices;
}

const char* const kBellFiles[] = {
    "/usr/share/sounds/freedesktop/stereo/bell.oga",
    "/usr/share/sounds/freedesktop/stereo/dialog-warning.oga",
};

std::mutex g_commandMutex;
std::vector<std::string> g_command;  // the caller's player, empty for the search
// Slots taken, not just processes alive: a slot is reserved before the spawn and given back by
// whoever ends the attempt, so each path must subtract exactly once.
std::atomic<int> g_running{0};

bool IsExecutableFile(const fs::path& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

std::string FindOnPath(std::string_view name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string_view rest(path);
    for (;;) {
        const size_t colon = rest.find(':');
        // With no colon left, find gives npos and substr takes the whole rest, so the last entry
        // is still tried before the loop ends. For "/usr/bin::bin" only "/usr/bin" is searched.
        const std::string_view dir = rest.substr(0, colon);
        // Empty or relative entries would look in the current folder, which may
        // be the member's data.
        if (!dir.empty() && dir.front() == '/') {
            const fs::path candidate = fs::path(std::string(dir)) / std::string(name);
            if (IsExecutableFile(candidate))
                return candidate.string();
        }
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return {};
}

bool IsRegularFile(const std::string& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HasEntryStartingWith(const fs::path& folder, std::string_view prefix, char lastChar)
{
    // With the error code passed in, a missing or unreadable folder does not throw but counts as
    // having no match.
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 && !name.empty() && name.back() == lastChar)
            return true;
    }
    return false;
}

bool Exists(const fs::path& p)
{
    std::error_code ec;
    return !p.empty() && fs::exists(p, ec);
}

// The first installed player, with whether it can play the bell sound.
std::vector<std::string> SearchPlayer(bool& playsOggBell)
{
    playsOggBell = false;
    for (const PlayerChoice& choice : PlayerChoices()) {
        const std::string found = FindOnPath(choice.name);
        if (found.empty())
            continue;
        std::vector<std::string> command{found};
        command.insert(command.end(), choice.options.begin(), choice.options.end());
        playsOggBell = choice.playsOggBell;
        return command;
    }
    return {};
}

// The command to play with; injected tells that it is the caller's own, which
// needs no device test.
std::vector<std::string> CurrentCommand(bool& injected, bool& playsOggBell)
{
    {
        std::lock_guard<std::mutex> lock(g_commandMutex);
        if (!g_command.empty()) {
            injected = true;
            playsOggBell = true;
            // A copy is returned, so the lock is not held while a process is started and a later
            // change cannot touch the command in use.
            return g_command;
        }
    }
    injected = false;
    return SearchPlayer(playsOggBell);
}

void ReapChild(pid_t pid)
{
    // The unsigned subtraction below stays right when the tick counter wraps: start 0xFFFFFFF0 and
    // now 0x10 give 32 ms.
    const uint32_t start = GetTickCount32();
    bool terminated = false;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // A result of 0 means still running. Errors other than EINTR, such as ECHILD, end the loop
        // too, or the slot would never come free.
        if (r == pid || (r < 0 && errno != EINTR))
            break;
        const uint32_t elapsed = GetTickCount32() - start;
        // SIGTERM goes out once at the limit; 2000 ms later SIGKILL follows, repeated on each pass
        // until the child is collected.
        if (!terminated && elapsed >= kSoundPlayerTimeLimitMs) {
            ::kill(pid, SIGTERM);
            terminated = true;
        } else if (terminated && elapsed >= kSoundPlayerTimeLimitMs + 2000) {
            ::kill(pid, SIGKILL);
        }
        SleepMs(20);
    }
    g_running.fetch_sub(1);
}

bool SpawnNow(const std::vector<std::string>& argv)
{
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    // The player gets no terminal on its standard streams: it reads end of file and its messages
    // vanish.
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // The player starts with no blocked signals and the usual dispositions,
    // whatever this process has set for its own threads.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec, so these are put back to their defaults
    // explicitly.
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The pointers lead into argv's strings, so argv must stay unchanged until posix_spawn
    // returns. A null pointer has to end the list.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    try {
        std::thread(ReapChild, pid).detach();
    } catch (...) {
        // Without a reaper the child is collected here; it is a short player.
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The slot is given back here and true is returned all the same, since on false
        // SpawnDetached would subtract a second time.
        g_running.fetch_sub(1);
    }
    return true;
}

}  // namespace

bool HasSoundDeviceAt(const fs::path& devSnd, const fs::path& runtimeDir, const char* pulseServer)
{
    // Playback devices are named pcmC<card>D<device>p.
    if (HasEntryStartingWith(devSnd, "pcmC", 'p'))
        return true;
    // A server name that is set counts as a device, without trying to reach it.
    if (pulseServer && *pulseServer)
        return true;
    if (runtimeDir.empty())
        return false;
    return Exists(runtimeDir / "pulse" / "native") || Exists(runtimeDir / "pipewire-0");
}

namespace {

// -1: the machine answers; 0 or 1: the answer set.
std::atomic<int> g_deviceAnswer{-1};

}  // namespace

void SetSoundDeviceAnswer(std::optional<bool> answer)
{
    g_deviceAnswer = answer ? (*answer ? 1 : 0) : -1;
}

bool HasSoundDevice()
{
    if (const int answer = g_deviceAnswer.load(); answer >= 0)
        return answer != 0;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative folder is treated as unset; the empty path makes HasSoundDeviceAt stop before it
    // looks for the sockets.
    const fs::path runtimeDir = (runtime && runtime[0] == '/') ? fs::path(runtime) : fs::path();
    return HasSoundDeviceAt("/dev/snd", runtimeDir, std::getenv("PULSE_SERVER"));
}

std::vector<std::string> FindSoundPlayer()
{
    bool playsOggBell = false;
    return SearchPlayer(playsOggBell);
}

bool HasSoundPlayer()
{
    bool injected = false, playsOggBell = false;
    return !CurrentCommand(injected, playsOggBell).empty();
}

std::vector<std::string> MakePlayerArgv(const std::vector<std::string>& player, std::string_view file)
{
    std::vector<std::string> argv = player;
    // A file named "-q.wav" would be read as an option; "./-q.wav" names the same file.
    if (!file.empty() && file.front() == '-')
        argv.push_back("./" + std::string(file));
    else
        argv.emplace_back(file);
    return argv;
}

void SetSoundPlayerCommand(std::vector<std::string> command)
{
    std::lock_guard<std::mutex> lock(g_commandMutex);
    g_command = std::move(command);
}

bool SpawnDetached(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty() || argv[0].front() != '/')
        return false;
    // fetch_add returns the count before the addition, so at the limit the extra slot is undone.
    // Reserving first keeps two threads from both taking the last slot.
    if (g_running.fetch_add(1) >= kMaxSoundPlayers) {
        g_running.fetch_sub(1);
        return false;
    }
    if (!SpawnNow(argv)) {
        g_running.fetch_sub(1);
        return false;
    }
    return true;
}

int RunningSoundPlayers() { return g_running.load(); }

// true means that the player was started, not that the sound was heard; its exit status is not
// looked at.
bool PlaySoundFile(const std::string& file)
{
    if (file.empty() || !IsRegularFile(file))
        return false;
    bool injected = false, playsOggBell = false;
    const std::vector<std::string> command = CurrentCommand(injected, playsOggBell);
    if (command.empty() || (!injected && !HasSoundDevice()))
        return false;
    return SpawnDetached(MakePlayerArgv(command, file));
}

void PlayBeep()
{
    bool injected = false, playsOggBell = false;
    const std::vector<std::string> command = CurrentCommand(injected, playsOggBell);
    if (command.empty() || !playsOggBell || (!injected && !HasSoundDevice()))
        return;
    // Only the first bell file present is tried, and a failure to start the player is ignored.
    for (const char* bell : kBellFiles) {
        if (IsRegularFile(bell)) {
            SpawnDetached(MakePlayerArgv(command, bell));
            return;
        }
    }
}
