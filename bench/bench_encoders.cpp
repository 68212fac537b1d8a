// Throughput of the encoders beside their references on the same bytes:
// - both directions of the JIS conversion in memory, against glibc's iconv() in
//   memory (the same input, the output into a buffer that lives across the runs
//   on both sides);
// - base64 against the coreutils "base64" tool, both as a process of their own
//   started the same way: the input file named on the command line, the output
//   to standard output opened on a file, so the file I/O and the start-up are the
//   same on both sides. Our side is base64_files, a small program beside this
//   one that holds the encoder and nothing else, as the tool holds its own.
// Medians of several runs (the two sides' runs taken in turn, so that a busy
// moment of the machine falls on both); --quick runs each once on a smaller
// input (for CI).
// Fails when an output differs from its reference's.

#include "store/Base64.h"
#include "store/Jis.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iconv.h>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double MedianSeconds(const std::function<void()>& f, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return Median(times);
}

std::string ReadFile(const char* path)
{
    std::string bytes;
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0)
        return bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    for (ssize_t n; got < bytes.size() && (n = ::read(fd, bytes.data() + got, bytes.size() - got)) > 0;)
        got += static_cast<size_t>(n);
    bytes.resize(got);
    ::close(fd);
    return bytes;
}

bool WriteFd(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void WriteFile(const std::filesystem::path& p, std::string_view bytes)
{
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        WriteFd(fd, bytes);
        ::close(fd);
    }
}

// The medians of two runs taken in turn; after each run (not timed), `check`
// looks at its output and clears `same` when it is wrong.
std::pair<double, double> MedianSecondsInTurn(const std::function<void()>& a, const std::function<void()>& b,
                                              const std::function<bool()>& check, int runs, bool& same)
{
    std::vector<double> ta, tb;
    for (int i = 0; i < runs; ++i) {
        ta.push_back(MedianSeconds(a, 1));
        same = check() && same;
        tb.push_back(MedianSeconds(b, 1));
        same = check() && same;
    }
    return {Median(ta), Median(tb)};
}

// Whether the file holds `expected`; the file is removed then, so that every run
// writes a new file. Truncating the last run's output in the next run would make
// that run wait for the disk to take the pages closing it had sent (the file
// system's guard for files rewritten in place), which is neither side's work.
bool OutputIs(const std::filesystem::path& p, std::string_view expected)
{
    const bool same = ReadFile(p.c_str()) == expected;
    std::error_code ec;
    std::filesystem::remove(p, ec);
    return same;
}

// Starts argv with standard output on the file `out`, and waits for it.
void Spawn(const std::vector<std::string>& args, const std::filesystem::path& out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "failed: %s\n", args[0].c_str());
    posix_spawn_file_actions_destroy(&actions);
}

// The whole text through iconv() into the caller's buffer (large enough); the
// count written, or none when iconv cannot convert it.
size_t Iconv(iconv_t cd, std::string_view in, std::vector<char>& buf)
{
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) ||
        iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1))
        return 0;
    return static_cast<size_t>(dst - buf.data());
}

void PutSjis(std::string& out, int j1, int j2)
{
    int s1 = ((j1 - 0x21) >> 1) + 0x81;
    if (s1 > 0x9F)
        s1 += 0x40;
    int s2 = (j1 & 1) ? j2 + 0x1F + (j2 + 0x1F >= 0x7F ? 1 : 0) : j2 + 0x7E;
    out += static_cast<char>(s1);
    out += static_cast<char>(s2);
}

// Mail-like Japanese text: lines of kana and kanji runs between ASCII words, CR LF
// line ends; no backslash or tilde, which the references read as yen and overline.
std::string MakeText(size_t bytes)
{
    std::mt19937 rnd(1106);
    static const char* words[] = {"Re:", "FORUM", "mail", "2026/12/26", "OK", "(1)", "ID", "patrol", "-", "#123"};
    std::string text;
    text.reserve(bytes + 256);
    size_t lineStart = 0;
    while (text.size() < bytes) {
        const int kind = static_cast<int>(rnd() % 4);
        if (kind == 0) {
            text += words[rnd() % 10];
            text += ' ';
        } else {
            const int n = 1 + static_cast<int>(rnd() % 12);
            for (int i = 0; i < n; ++i) {
                const int pick = static_cast<int>(rnd() % 3);
                if (pick == 0)
                    PutSjis(text, 0x24, 0x21 + static_cast<int>(rnd() % 0x53));  // hiragana
                else if (pick == 1)
                    PutSjis(text, 0x25, 0x21 + static_cast<int>(rnd() % 0x56));  // katakana
                else
                    PutSjis(text, 0x30 + static_cast<int>(rnd() % 0x1F), 0x21 + static_cast<int>(rnd() % 0x5E));  // kanji
            }
        }
        if (text.size() - lineStart > 70) {
            text += "\r\n";
            lineStart = text.size();
        }
    }
    return text;
}

bool g_allSame = true;

// The ratio is the reference's time over ours: above 1 we are faster.
void Report(const char* what, const char* ref, size_t bytes, double ours, double theirs, bool same, double target)
{
    g_allSame = g_allSame && same;
    const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
    const double ratio = theirs / ours;
    std::printf("%-26s %8.1f MB/s  %-8s %8.1f MB/s  x%5.2f (target x%.0f: %s)  output %s\n", what, mb / ours, ref,
                mb / theirs, ratio, target, ratio >= target ? "met" : "NOT MET", same ? "identical" : "DIFFERS");
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 1 : 11;
    const std::string helper =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "base64_files").string();

    if (quick)
        std::printf("short run (CI): one run each, a check that every step works, not a measure\n");
    const std::string text = MakeText(quick ? 1u << 20 : 8u << 20);
    const auto dir = std::filesystem::temp_directory_path() / ("bench_encoders-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto in = dir / "in.sjis";
    const auto b64 = dir / "in.b64";
    const auto out = dir / "out";
    WriteFile(in, text);
    std::printf("input: %zu bytes of Shift-JIS text, medians of %d runs\n", text.size(), runs);

    // ---- base64: both sides a process reading the file and writing stdout
    const std::string encoded = Base64Encode(text);
    bool encSame = true;
    const auto [encOurs, encTool] = MedianSecondsInTurn([&] { Spawn({helper, "--encode", in}, out); },
                                                        [&] { Spawn({"base64", "-w", "0", in}, out); },
                                                        [&] { return OutputIs(out, encoded); }, runs, encSame);
    Report("base64 encode (files)", "base64", text.size(), encOurs, encTool, encSame, 2);

    // The encoder alone, for what the shared file I/O leaves of the difference.
    std::string inMemory;
    const double encMemory = MedianSeconds([&] { inMemory = Base64Encode(text); }, runs);
    std::printf("%-26s %8.1f MB/s  (in memory, no reference there)\n", "base64 encode (memory)",
                static_cast<double>(text.size()) / (1024.0 * 1024.0) / encMemory);

    // Decoding reads MIME-shaped input: 76 characters a line, as mail carries it.
    std::string mime;
    for (size_t i = 0; i < encoded.size(); i += 76)
        mime.append(encoded, i, 76).push_back('\n');
    WriteFile(b64, mime);
    bool decSame = true;
    const auto [decOurs, decTool] = MedianSecondsInTurn([&] { Spawn({helper, "--decode", b64}, out); },
                                                        [&] { Spawn({"base64", "-d", b64}, out); },
                                                        [&] { return OutputIs(out, text); }, runs, decSame);
    Report("base64 decode (files)", "base64", mime.size(), decOurs, decTool, decSame, 1);

    // ---- JIS: both sides in memory
    iconv_t toJis = iconv_open("ISO-2022-JP", "SHIFT_JIS");
    iconv_t toSjis = iconv_open("SHIFT_JIS", "ISO-2022-JP");
    if (toJis == reinterpret_cast<iconv_t>(-1) || toSjis == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "iconv has no ISO-2022-JP\n");
        return 1;
    }
    // Each side converts into an output buffer of the caller's that lives across
    // the runs, as a reader converting part after part does: the figures are the
    // conversion's, not the kernel's first touch of fresh pages.
    std::vector<char> jisBuf(text.size() * 2 + 64), refBuf(text.size() * 2 + 64);
    size_t jisLength = 0, refLength = 0;
    const double jisOurs = MedianSeconds([&] { jisLength = SjisToJis(jisBuf.data(), text, jisBuf.size()); }, runs + 1);
    const double jisIconv = MedianSeconds([&] { refLength = Iconv(toJis, text, refBuf); }, runs + 1);
    const std::string jis(jisBuf.data(), jisLength);
    Report("Shift-JIS -> ISO-2022-JP", "iconv()", text.size(), jisOurs, jisIconv,
           jis == std::string_view(refBuf.data(), refLength), 1);

    std::string sjis;
    const double sjisOurs = MedianSeconds([&] { JisToSjis(sjis, jis); }, runs + 1);
    const double sjisIconv = MedianSeconds([&] { refLength = Iconv(toSjis, jis, refBuf); }, runs + 1);
    Report("ISO-2022-JP -> Shift-JIS", "iconv()", jis.size(), sjisOurs, sjisIconv,
           sjis == std::string_view(refBuf.data(), refLength) && sjis == text, 2);
    iconv_close(toJis);
    iconv_close(toSjis);

    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return g_allSame ? 0 : 1;
}
