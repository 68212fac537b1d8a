#pragma once
// A compose document test's surroundings: a folder of its own for the .MSG
// files, UI services that record boxes and beeps, the default wrap settings.

#include "framework/MessageQueue.h"
#include "framework/TestUiServices.h"
#include "mailtext/ComDoc.h"
#include "mailtext/Paragraph.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

// The whole text as paragraphs joined by LF, template lines included.
inline std::string AllText(const CComDoc& doc)
{
    std::string text;
    for (int32_t i = 0; i < doc.GetParagraphCount(); ++i)
        text += (i > 0 ? "\n" : "") + doc.GetParagraphText(i);
    return text;
}

class ComDocFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CParagraph::ResetDefaults();
        char dir[] = "/tmp/velumin-comdoc-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        m_savedUi = GetApp().m_pUiServices;
        GetApp().m_pUiServices = &m_ui;
    }
    void TearDown() override
    {
        GetApp().m_pUiServices = m_savedUi;
        std::filesystem::remove_all(m_dir);
        CParagraph::ResetDefaults();
    }

    std::string PathOf(const std::string& name) const { return m_dir + "/" + name; }
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A document opened from a file that holds the bytes.
    void OpenWith(CComDoc& doc, const std::string& bytes, const std::string& name = "~C000001.MSG")
    {
        WriteFile(PathOf(name), bytes);
        ASSERT_TRUE(doc.OnOpenDocument(PathOf(name)));
    }
    std::string m_dir;
    CMessageQueue m_queue;
    CTestUiServices m_ui{m_queue};
    CUiServices* m_savedUi = nullptr;
};
