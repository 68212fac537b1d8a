// Parsing received mail beside Python's email package on the same bytes: the
// project's own test mails (every form the MIME tests cover) replicated to a
// corpus of a few thousand, each side taking every mail through the same
// steps: the header's subject and sender decoded, the part tree built, the
// body text decoded into the program's text (Python: into str) and each other
// leaf's file name found. Python runs in this same run, as a process of its
// own that times its passes itself, so its start-up is not counted. Medians of
// several passes over the whole corpus; the ratio is Python's time over ours.
// --quick makes one pass over a smaller corpus (a check that it runs).

#include "mailtext/MimeMessage.h"
#include "store/MailHeaderScan.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kGoal = 10.0;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// The test mails, as the store keeps them (CR LF).
std::vector<std::string> TestMails(const fs::path& source)
{
    std::vector<fs::path> files;
    for (const char* folder : {"tests/mailtext/data/mime", "tests/store/data"})
        for (const auto& e : fs::directory_iterator(source / folder))
            if (e.path().extension() == ".eml" || e.path().filename().string().rfind("mail-", 0) == 0)
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> mails;
    for (const fs::path& f : files)
        mails.push_back(WithCrLf(ReadFile(f)));
    return mails;
}

// One pass of ours over every mail; what it found goes into sink, so that no
// step can be left out by the compiler.
size_t ParseAll(const std::vector<std::string>& corpus)
{
    size_t sink = 0;
    std::vector<AttachmentRecord> records;
    for (const std::string& mail : corpus) {
        CMailHeaderScan header;
        const std::string_view text(mail);
        for (size_t pos = 0; pos < text.size();) {
            const size_t end = std::min(text.find("\r\n", pos), text.size());
            const std::string_view line = text.substr(pos, end - pos);
            if (line.empty())
                break;
            header.Examine(line);
            pos = end + 2;
        }
        std::string address, name;
        header.GetSender(address, name);
        sink += header.GetSubject().size() + name.size();
        records.clear();
        sink += ParseMimeMessage(mail, &records).size();
        for (const AttachmentRecord& r : records)
            sink += r.m_strFileName.size();
    }
    return sink;
}

// Python's side: the same steps on the same corpus file (each mail behind its
// length in decimal and a newline); it prints the median of its passes.
constexpr const char* kPython = R"(
import email, email.header, email.policy, sys, time

def text(value):
    return str(email.header.make_header(email.header.decode_header(value)))

def parse(data):
    mail = email.message_from_bytes(data, policy=email.policy.compat32)
    n = 0
    for field in ("Subject", "From"):
        if mail[field] is not None:
            n += len(text(mail[field]))
    leaves = [p for p in mail.walk() if not p.is_multipart()]
    if leaves and leaves[0].get_content_maintype() == "text":
        payload = leaves[0].get_payload(decode=True) or b""
        charset = leaves[0].get_content_charset() or "iso-2022-jp"
        try:
            n += len(payload.decode(charset, "replace"))
        except LookupError:
            n += len(payload.decode("iso-2022-jp", "replace"))
        leaves = leaves[1:]
    for leaf in leaves:
        name = leaf.get_filename()
        if name is not None:
            n += len(text(name) if "=?" in name else name)
    return n

with open(sys.argv[1], "rb") as f:
    blob = f.read()
corpus, pos = [], 0
while pos < len(blob):
    eol = blob.index(b"\n", pos)
    size = int(blob[pos:eol])
    corpus.append(blob[eol + 1:eol + 1 + size])
    pos = eol + 1 + size
times = []
for _ in range(int(sys.argv[2])):
    t0 = time.perf_counter()
    for data in corpus:
        parse(data)
    times.append(time.perf_counter() - t0)
times.sort()
print(times[len(times) // 2])
)";

double PythonSeconds(const fs::path& dir, const std::vector<std::string>& corpus, int passes)
{
    const fs::path blob = dir / "corpus.bin", script = dir / "parse.py";
    {
        std::ofstream out(blob, std::ios::binary);
        for (const std::string& mail : corpus)
            out << mail.size() << '\n' << mail;
        std::ofstream(script) << kPython;
    }
    const std::string command = "python3 '" + script.string() + "' '" + blob.string() + "' " + std::to_string(passes);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return 0;
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = ::pclose(pipe);
    return read && status == 0 ? std::atof(line) : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int passes = quick ? 1 : 9;
    const size_t target = quick ? 300 : 3000;
    const fs::path source = VELUMIN_SOURCE_DIR;
    const std::vector<std::string> mails = TestMails(source);
    if (mails.empty()) {
        std::fprintf(stderr, "no test mails under %s\n", source.c_str());
        return 1;
    }
    std::vector<std::string> corpus;
    size_t bytes = 0;
    while (corpus.size() < target) {
        corpus.push_back(mails[corpus.size() % mails.size()]);
        bytes += corpus.back().size();
    }
    if (quick)
        std::printf("short run: one pass each, a check that every step works, not a measure\n");
    std::printf("corpus: %zu mails (%zu test mails replicated), %zu bytes; medians of %d passes\n", corpus.size(),
                mails.size(), bytes, passes);

    const fs::path dir = fs::temp_directory_path() / ("bench_mime-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const double theirs = PythonSeconds(dir, corpus, passes);
    fs::remove_all(dir);

    size_t sink = 0;
    std::vector<double> times;
    for (int i = 0; i < passes; ++i) {
        const auto t0 = Clock::now();
        sink += ParseAll(corpus);
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    const double ours = Median(times);
    std::printf("ours:   %8.2f ms a pass, %7.1f us a mail (checksum %zu)\n", ours * 1e3, ours * 1e6 / corpus.size(),
                sink % 1000);
    if (theirs <= 0) {
        std::printf("Python's email package did not run (python3 is needed)\n");
        return 1;
    }
    const double ratio = theirs / ours;
    std::printf("Python: %8.2f ms a pass, %7.1f us a mail\n", theirs * 1e3, theirs * 1e6 / corpus.size());
    std::printf("MIME parse: x%.1f Python's email package (goal x%.0f: %s)\n", ratio, kGoal,
                ratio >= kGoal ? "met" : "NOT MET");
    return 0;
}
