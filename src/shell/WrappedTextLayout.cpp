/*
 * Splits a text into paragraphs, wraps each one and flattens the result into a single list of
 * display lines. SetText fills m_paragraphs and ends in Rewrap, which rebuilds m_lines; GetLine
 * finds its paragraph through m_lines, so a change to the paragraphs needs a Rewrap before the
 * next GetLine.
 */
#include "shell/WrappedTextLayout.h"

void CWrappedTextLayout::SetText(const std::string& text)
{
    m_paragraphs.clear();
    size_t start = 0;
    // With <= an empty text still runs once and gives one empty paragraph.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        size_t cut = end;
        if (cut > start && text[cut - 1] == '\r')
            --cut;
        // A text that ends with its line break has no empty paragraph after it.
        if (!(last && start == text.size() && !m_paragraphs.empty()))
            m_paragraphs.emplace_back(text.substr(start, cut - start));
        if (last)
            break;
        start = end + 1;
    }
    Rewrap();
}

void CWrappedTextLayout::Rewrap()
{
    m_lines.clear();
    for (size_t p = 0; p < m_paragraphs.size(); ++p) {
        m_paragraphs[p].Rewrap();
        for (int32_t line = 0; line < m_paragraphs[p].GetLineCount(); ++line)
            m_lines.emplace_back(static_cast<int>(p), line);
    }
}

std::string CWrappedTextLayout::GetLine(int line) const
{
    if (line < 0 || line >= GetLineCount())
        return {};
    const auto [p, l] = m_lines[static_cast<size_t>(line)];
    const CParagraph& para = m_paragraphs[static_cast<size_t>(p)];
    const int32_t start = para.GetLineStart(l);
    const int32_t next = para.GetLineStart(l + 1);
    // A negative start means there is no further line, so this one runs to the paragraph's end.
    const int32_t end = next < 0 ? para.GetLength() : next;
    return para.GetText().substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}
