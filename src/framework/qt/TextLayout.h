#pragma once
// The display lines a text view shows, as a layout hands them out: the view
// asks for a line when it draws it and holds none itself.

#include <string>

#include "framework/qt/TextView.h"

class ITextLayout {
public:
    virtual ~ITextLayout() = default;
    virtual int GetLineCount() const = 0;
    // The display line, Shift-JIS, tabs not expanded; empty outside the count.
    virtual std::string GetLine(int line) const = 0;
};

// A text view over a layout (not owned; it outlives the view or is unset
// first).
class CLayoutTextView : public CTextView {
    Q_OBJECT
public:
    explicit CLayoutTextView(QWidget* parent = nullptr) : CTextView(parent) {}

    void SetLayout(const ITextLayout* layout)
    {
        m_pLayout = layout;
        UpdateScrollSizes();
        viewport()->update();
    }
    const ITextLayout* GetLayout() const { return m_pLayout; }

    std::string GetLine(int line) const override { return m_pLayout ? m_pLayout->GetLine(line) : std::string(); }
    int GetLineCount() const override { return m_pLayout ? m_pLayout->GetLineCount() : 0; }
    bool HasText() const override { return m_pLayout != nullptr; }

private:
    const ITextLayout* m_pLayout = nullptr;
};
