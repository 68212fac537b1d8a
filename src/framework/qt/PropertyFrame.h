#pragma once
// The small tool window that hosts the modeless Properties sheet. Its close box
// only hides it: the main window keeps it, with the pages as they are, until
// the main window itself goes.

#include <QWidget>
#include <functional>

class CPropertyFrame : public QWidget {
    Q_OBJECT
public:
    // Makes the sheet as a child of the frame; pinned is handed to it. Null
    // when the sheet cannot be made.
    using SheetFactory = std::function<QWidget*(QWidget* frame, bool pinned)>;

    explicit CPropertyFrame(QWidget* owner, bool pinned = false);
    // Makes the sheet and fits the frame's client area to it; false (and no
    // sheet) when it cannot be made.
    bool Create(const SheetFactory& makeSheet);
    QWidget* GetSheet() const { return m_pSheet; }
    bool IsPinned() const { return m_bPinned; }
    // What closing the frame does instead of closing it (by default: hiding it).
    void SetCloseHandler(std::function<void()> handler) { m_onClose = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* m_pSheet = nullptr;
    bool m_bPinned;
    std::function<void()> m_onClose;
};
