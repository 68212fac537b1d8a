#pragma once
// The browser's message pane: the shown entry's lines as the browser window
// lays them out (it owns no text), with quotes, links, highlighted words and
// template fields in their attribute colours.

#include "framework/qt/TextView.h"

class CSplitterFrame;

class CMsgView : public CTextView {
    Q_OBJECT
public:
    explicit CMsgView(CSplitterFrame* frame, QWidget* parent = nullptr);

    std::string GetLine(int line) const override;
    int GetLineCount() const override;
    bool CanMoveCaret() const override { return true; }
    bool HasText() const override;
    TextPoint ClampPosition(int column, int line) const override;
    void ParseLineAttributes(const std::string& line, AttributeRuns& runs) const override;
    bool IsTemplateLine(int line) const override;

    // After every change of the shown entry: the caret to the line's start.
    void UpdateCaret(int firstLine);

private:
    CSplitterFrame* m_pFrame;
};
