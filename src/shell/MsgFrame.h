#pragma once
// The message pane of a browser window: the message view under two bars of its
// own, a header bar with the shown entry's date, sender and title, and the
// message toolbar, whose buttons are the main window's actions (so they run
// through its command route, as the same commands elsewhere). One button set
// serves the message toolbars of every browser window ("StateMsg").

#include <QMainWindow>
#include <vector>

#include <string>

class CItem;
class CKavDoc;
class CMainFrameBase;
class CMsgView;
class CFlatToolBar;
class QLabel;
class QToolBar;

inline constexpr uint32_t ID_MSG_HEADER_BAR = 33012;
inline constexpr uint32_t ID_MSG_TOOLBAR = 33013;
inline constexpr uint32_t ID_MSG_TOOLBAR_CUSTOMIZE = 33015;
inline constexpr uint32_t ID_MSG_TOOLBAR_CONTROL = 34848;

class CMsgFrame : public QMainWindow {
    Q_OBJECT
public:
    // The view becomes the frame's own; the bars start as BrowserDefaults says.
    // Without a main window (whose actions the buttons are) there is no toolbar.
    CMsgFrame(CMsgView* view, CMainFrameBase* main, QWidget* parent = nullptr);

    CMsgView* GetMsgView() const { return m_pView; }
    // The entry's title, handle and first time (short date and time); all
    // empty for none.
    void SetHeader(const CItem* entry);
    std::string GetHeaderText(int controlId) const;  // 155 date, 178 sender, 167 title (Shift-JIS)

    bool IsHeaderBarVisible() const;
    void ToggleHeaderBar() { ShowHeaderBar(!IsHeaderBarVisible()); }
    void ShowHeaderBar(bool show);
    bool IsToolBarVisible() const;
    void ToggleToolBar() { ShowToolBar(!IsToolBarVisible()); }
    void ShowToolBar(bool show);
    CFlatToolBar* GetToolBar() const { return m_pToolBar; }
    QToolBar* GetHeaderBar() const { return m_pHeaderBar; }

    // The buttons from "StateMsg" (the defaults when it holds none).
    void LoadBarState();
    // "MsgBarsVersion" = 10 and the buttons to "StateMsg".
    void SaveBarState() const;
    // The main window's customise dialog for the message toolbar; afterwards
    // every message toolbar of the document shows the same buttons.
    void CustomizeToolBar(CKavDoc* doc);
    // The default buttons: indexes into the button table, -1 a separator.
    static const std::vector<int>& DefaultButtons();

protected:
    QMenu* createPopupMenu() override;

private:
    QToolBar* m_pHeaderBar = nullptr;
    QLabel* m_pDate = nullptr;
    QLabel* m_pSender = nullptr;
    QLabel* m_pTitle = nullptr;
    CFlatToolBar* m_pToolBar = nullptr;
    CMainFrameBase* m_pMain = nullptr;
    bool m_bToolBarShown = true;  // kept also where there is no toolbar
    CMsgView* m_pView = nullptr;
};
