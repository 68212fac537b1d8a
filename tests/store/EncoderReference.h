/*
 * Runs a Python script once per test process to fill a scratch folder with tables, then hands them
 * to the tests as rows of tab-separated fields. The first Reference::Get() makes the folder and
 * starts the script, so a test checks REQUIRE_REFERENCE() before it reads a table. The folder
 * lives as long as that static object and goes when the process ends normally. The free functions
 * convert between bytes and hex and move whole files and command output as raw bytes.
 */
#pragma once
// Reference tables made at test time by tests/tools/encoder_refs.py with Python's
// own codecs, and small helpers shared by the encoder tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace encref {

// A lone "-" stands for no bytes, which keeps such a field visible in a table. ToHex gives an
// empty string for that case instead.
inline std::string FromHex(const std::string& hex)
{
    if (hex == "-")
        return {};
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a byte such as 0xE9 held in a signed char would make c >> 4 a
    // negative index.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The output of a shell command (its standard output, as bytes).
inline std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[65536];
    size_t n;
    // Appending by count keeps zero bytes in the output.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// A folder of the build tree made for this test process and removed after it.
class ScratchDir {
public:
    ScratchDir()
    {
        // The process id keeps test processes that run side by side in the same directory apart.
        m_path = std::filesystem::current_path() / "temp" / ("encoders-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchDir()
    {
        // The error code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The reference tables, made once per test process.
class Reference {
public:
    static Reference& Get()
    {
        static Reference ref;
        return ref;
    }
    bool Ok() const { return m_ok; }
    std::filesystem::path File(const std::string& name) const { return m_dir.Path() / "ref" / name; }

    // Rows of a table, each row its fields.
    std::vector<std::vector<std::string>> Table(const std::string& name) const
    {
        std::vector<std::vector<std::string>> rows;
        std::ifstream in(File(name));
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> fields;
            std::stringstream s(line);
            std::string f;
            // An empty field in the middle of a row is kept, but one after the last tab is not:
            // "a\t\tb" gives three fields, "a\t" only one.
            while (std::getline(s, f, '\t'))
                fields.push_back(f);
            rows.push_back(fields);
        }
        return rows;
    }
    const ScratchDir& Scratch() const { return m_dir; }

private:
    Reference()
    {
        // VELUMIN_TEST_TOOLS must be a string literal, since it is joined to its neighbours at
        // compile time. The single quotes keep a path with spaces in one argument.
        const std::string cmd = "python3 '" VELUMIN_TEST_TOOLS "/encoder_refs.py' '" + (m_dir.Path() / "ref").string() + "'";
        m_ok = std::system(cmd.c_str()) == 0;
    }
    // Built before the constructor's body runs, so the folder exists when the script starts.
    ScratchDir m_dir;
    bool m_ok = false;
};

}  // namespace encref

// FAIL() returns from the enclosing function, so this belongs directly in a test body; inside a
// helper it would leave only the helper.
#define REQUIRE_REFERENCE()                                                                     \
    do {                                                                                         \
        if (!encref::Reference::Get().Ok())                                                      \
            FAIL() << "tests/tools/encoder_refs.py did not run (python3 is needed for the tests)"; \
    } while (0)
