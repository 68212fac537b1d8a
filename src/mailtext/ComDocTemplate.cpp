// The template attached to a compose document: its head paragraphs stand
// above the body, its tail paragraphs below it, both with their fields
// expanded. They are shown and sent, never saved with the body, and become
// ordinary text when the member edits them.

#include "mailtext/ComDoc.h"
#include "mailtext/TemplateFields.h"
#include "store/TextUtil.h"

void CComDoc::AttachTemplate(CComDoc* tmpl, const CTemplateFields& fields)
{
    if (m_bLocked || tmpl == nullptr || tmpl == this)
        return;
    RemoveTemplate();
    if (m_paragraphs.empty())
        InsertParagraph(0);
    const int32_t count = tmpl->GetParagraphCount();
    const int32_t head = tmpl->TemplateHeadParagraphs(fields.m_nBodyLine);
    std::vector<std::unique_ptr<CParagraph>> top;
    for (int32_t i = 0; i < count; ++i) {
        auto para = std::make_unique<CParagraph>(ExpandFields(tmpl->GetParagraph(i).GetText(), fields));
        if (i < head)
            top.push_back(std::move(para));
        else
            m_paragraphs.push_back(std::move(para));
    }
    m_paragraphs.insert(m_paragraphs.begin(), std::make_move_iterator(top.begin()), std::make_move_iterator(top.end()));
    m_pTemplate = tmpl;
    m_nTemplateBodyLine = fields.m_nBodyLine;
    m_nHeadParagraphs = head;
    m_nTailParagraphs = count - head;
    RenumberLines(0);
    ShiftUndoParagraphs(head);
}

void CComDoc::RemoveTemplate()
{
    if (m_pTemplate == nullptr)
        return;
    const int32_t head = m_nHeadParagraphs;
    RemoveParagraphs(GetParagraphCount() - m_nTailParagraphs, m_nTailParagraphs);
    RemoveParagraphs(0, head);
    m_pTemplate = nullptr;
    m_nTemplateBodyLine = m_nHeadParagraphs = m_nTailParagraphs = 0;
    if (m_paragraphs.empty())
        InsertParagraph(0);
    RenumberLines(0);
    ShiftUndoParagraphs(-head);
}

void CComDoc::DetachTemplate()
{
    if (m_pTemplate == nullptr)
        return;
    m_pTemplate = nullptr;
    m_nTemplateBodyLine = m_nHeadParagraphs = m_nTailParagraphs = 0;
    SendHint(COMDOC_TEMPLATE_DETACHED, {}, 0);
}

// The undo records name paragraphs by index, and every record of a body edit
// names a body paragraph: the head's coming and going moves them all.
void CComDoc::ShiftUndoParagraphs(int32_t delta)
{
    for (auto* list : {&m_undo, &m_redo}) {
        for (CUndoRecord& r : *list) {
            r.m_pos.m_nParagraph += delta;
            r.m_start.m_nParagraph += delta;
            r.m_end.m_nParagraph += delta;
        }
    }
}

int32_t CComDoc::TemplateHeadParagraphs(int32_t bodyLine) const
{
    return bodyLine <= 0 ? 0 : LocatePosition(0, bodyLine, 0).m_nParagraph;
}

// The template lines are counted from the attached paragraphs as they wrap
// here, expanded: an expanded field may take more lines than its code did.
int32_t CComDoc::GetTemplateHeadLines() const
{
    if (m_pTemplate == nullptr)
        return 0;
    return m_nHeadParagraphs < GetParagraphCount() ? GetParagraph(m_nHeadParagraphs).m_nFirstLine : m_nTotalLines;
}

int32_t CComDoc::GetTemplateTailLines() const
{
    if (m_pTemplate == nullptr || m_nTailParagraphs == 0)
        return 0;
    return m_nTotalLines - GetParagraph(GetParagraphCount() - m_nTailParagraphs).m_nFirstLine;
}

bool CComDoc::IsInTemplateLines(int32_t line) const
{
    if (m_pTemplate == nullptr)
        return false;
    return line < GetTemplateHeadLines() || line >= m_nTotalLines - GetTemplateTailLines();
}

std::string CComDoc::ExpandFields(std::string_view line, const CTemplateFields& fields)
{
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        const size_t close = line[i] == MARKUP_OPEN ? line.find(MARKUP_CLOSE, i + 1) : std::string_view::npos;
        if (close == std::string_view::npos) {
            out += line[i++];
            continue;
        }
        const std::string_view content = line.substr(i + 1, close - i - 1);
        const size_t blank = content.find(' ');
        const std::string name(content.substr(0, blank));
        const std::string format = blank == std::string_view::npos ? std::string() : std::string(content.substr(blank + 1));
        const int kind = FindFieldKind(name);
        if (kind >= 0)
            out += fields.Value(kind, format);
        i = close + 1;
    }
    return out;
}
