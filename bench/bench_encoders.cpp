// Throughput of the encoders next to the system's own tools on the same input:
// base64 encode and decode against coreutils "base64", Shift-JIS to ISO-2022-JP
// against "iconv". Ours run in memory; the tools read and write files, started
// through the shell, which is what the program would otherwise have to do.

#include "store/Base64.h"
#include "store/Jis.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& f, int runs)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (s < best)
            best = s;
    }
    return best;
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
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
// line ends; no backslash or tilde, which the tools read as yen and overline.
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

void Report(const char* what, size_t bytes, double ours, double tool, bool same)
{
    const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
    std::printf("%-28s %9.1f MB/s   tool %9.1f MB/s   x%5.1f   output %s\n", what, mb / ours, mb / tool,
                tool / ours, same ? "identical" : "DIFFERS");
}

}  // namespace

int main()
{
    const size_t size = 8u << 20;
    const std::string text = MakeText(size);
    const auto dir = std::filesystem::temp_directory_path() / ("bench_encoders-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto in = dir / "in.sjis";
    const auto b64 = dir / "in.b64";
    const auto out = dir / "out";
    WriteFile(in, text);
    const auto sh = [](const std::string& cmd) {
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    };
    std::printf("input: %zu bytes of Shift-JIS text\n", text.size());

    std::string encoded;
    const double encOurs = Seconds([&] { encoded = Base64Encode(text); }, 5);
    const std::string encCmd = "base64 -w 0 '" + in.string() + "' > '" + out.string() + "'";
    const double encTool = Seconds([&] { sh(encCmd); }, 3);
    Report("base64 encode", text.size(), encOurs, encTool, ReadFile(out) == encoded);

    // Decoding reads MIME-shaped input: 76 characters a line, as mail carries it.
    std::string mime;
    for (size_t i = 0; i < encoded.size(); i += 76)
        mime += encoded.substr(i, 76) + "\n";
    WriteFile(b64, mime);
    std::string decoded;
    const double decOurs = Seconds([&] { Base64DecodeLine(mime, decoded); }, 5);
    const std::string decCmd = "base64 -d '" + b64.string() + "' > '" + out.string() + "'";
    const double decTool = Seconds([&] { sh(decCmd); }, 3);
    Report("base64 decode (76/line)", mime.size(), decOurs, decTool, ReadFile(out) == decoded && decoded == text);

    std::string jis;
    const double jisOurs = Seconds([&] { jis = SjisToJis(text); }, 5);
    const std::string jisCmd = "iconv -f SHIFT_JIS -t ISO-2022-JP '" + in.string() + "' > '" + out.string() + "'";
    const double jisTool = Seconds([&] { sh(jisCmd); }, 3);
    Report("Shift-JIS -> ISO-2022-JP", text.size(), jisOurs, jisTool, ReadFile(out) == jis);

    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
