#pragma once
// A text's display lines as the member's wrap settings make them: each
// paragraph (a line of the text up to its line break) wraps by the width, tab,
// English word-wrap and kinsoku settings of the editor, so the view shows the
// text as the mail will carry it.

#include <string>
#include <utility>
#include <vector>

#include "framework/qt/TextLayout.h"
#include "mailtext/Paragraph.h"

class CWrappedTextLayout : public ITextLayout {
public:
    // Shift-JIS text whose paragraphs end with CR LF or LF.
    void SetText(const std::string& text);
    // After the wrap settings changed.
    void Rewrap();

    int GetLineCount() const override { return static_cast<int>(m_lines.size()); }
    std::string GetLine(int line) const override;
    int GetParagraphCount() const { return static_cast<int>(m_paragraphs.size()); }

private:
    std::vector<CParagraph> m_paragraphs;
    std::vector<std::pair<int, int>> m_lines;  // paragraph and its display line
};
