#pragma once
// The base of the Properties window: a sheet that lives as long as its host
// window, carries a two-button tool bar in its top right corner (help and pin),
// and hides itself when the member goes back to the main window unless it is
// pinned ("ずっと表示") or a help pop-up of its own just took the focus.
// Enter hides it (or, when pinned, goes back to the main window); Esc always
// hides it and unpins it.

#include "settings/MyPropertySheet.h"

class QToolBar;
class QAction;

inline constexpr int ID_SHEET_TOOLBAR = 185;
inline constexpr uint32_t ID_SHEET_PIN = 148;
inline constexpr uint32_t ID_SHEET_HELP = 149;

class CMyModelessSheet : public CMyPropertySheet {
    Q_OBJECT
public:
    explicit CMyModelessSheet(QWidget* parent);

    void Pin();
    void Hide();
    bool IsPinned() const { return m_bPinned; }
    bool IsKeptVisible() const { return m_bKeepVisible; }
    // The main window's help mode, as its idle update sees it.
    void UpdateHelpButton(bool helpMode);
    bool IsHelpModeShown() const { return m_bHelpMode; }
    // A page asks to stay visible while its help pop-up has the focus.
    void KeepSheet() { m_bKeepVisible = true; }
    // The window the focus went to: the sheet hides when that is the main
    // window (or its search window), unless pinned or kept.
    void OnDeactivate(QWidget* activated);

    QAction* PinAction() const { return m_pPin; }
    QAction* HelpAction() const { return m_pHelp; }
    static QString ToolTipText(uint32_t command);

    // The command the help button sends to the main window.
    using HelpModeCommand = std::function<void()>;
    void SetHelpModeCommand(HelpModeCommand command) { m_helpCommand = std::move(command); }

protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void RedrawPin();
    void PlaceToolBar();

    QToolBar* m_pToolBar = nullptr;
    QAction* m_pPin = nullptr;
    QAction* m_pHelp = nullptr;
    bool m_bPinned = false;
    bool m_bHelpMode = false;
    bool m_bKeepVisible = false;
    HelpModeCommand m_helpCommand;
};
