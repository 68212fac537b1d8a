#pragma once
// The system's temporary folder pointed at a folder of the test's own (TMPDIR)
// while the object lives, so that files the code moves there are the test's to
// look at and go with its scratch folder.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class ScopedTempFolder {
public:
    explicit ScopedTempFolder(std::string folder) : m_folder(std::move(folder))
    {
        std::filesystem::create_directories(m_folder);
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old;
        ::setenv("TMPDIR", m_folder.c_str(), 1);
    }
    ~ScopedTempFolder()
    {
        if (m_old)
            ::setenv("TMPDIR", m_old->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

    const std::string& Path() const { return m_folder; }

private:
    std::string m_folder;
    std::optional<std::string> m_old;
};
