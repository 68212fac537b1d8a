#pragma once
// The browser's message pane: the shown entry's lines as the browser window
// lays them out (it owns no text), with quotes, links, highlighted words and
// template fields in their attribute colours.

#include <QUrl>
#include <functional>
#include <optional>

#include "framework/qt/TextView.h"
#include "shell/MessageAttributes.h"
#include "store/MessageBarsView.h"

class CSplitterFrame;

inline constexpr uint32_t ID_COPY_LINK = 32981;
inline constexpr uint32_t ID_OPEN_LINK = 32983;
inline constexpr uint32_t ID_EDIT_SELECT_ALL = 57642;

class CMsgView : public CTextView, public IMessageBarsView {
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

    // The frame's message toolbar takes the stored buttons again.
    void RecalcMessageBars() override;
    // HINT_ITEM_HEADER: the shown entry's header may have changed.
    void OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject) override;

    // A page down (up); false when the text has no page left that way.
    bool ScrollPage(bool down);
    void GotoTextEnd();
    // After every change of the shown entry: the caret to the line's start.
    void UpdateCaret(int firstLine);

    // The link at a text point, by the one rule that drawing, clicks, the
    // pointer, the status bar and the menu share.
    std::optional<MessageLink> LinkAt(TextPoint point) const;
    // Opens the link under a point; false when there is none.
    bool OpenLinkAt(TextPoint point);
    void ExecuteLink(const MessageLink& link);
    // What the pointer over the point shows: the link's menu text, or empty.
    std::string StatusTextAt(TextPoint point) const;
    // The link the context menu was opened on.
    void SetMenuPoint(TextPoint point);
    const std::optional<MessageLink>& GetMenuLink() const { return m_menuLink; }
    const std::string& GetStatusLink() const { return m_strStatusLink; }

    // Internet links go to the desktop's URL handler; tests put their own.
    using UrlOpener = std::function<bool(const QUrl&)>;
    static void SetUrlOpener(UrlOpener opener);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void RegisterCommands();
    void ShowStatus(const std::string& text);

    CSplitterFrame* m_pFrame;
    std::optional<MessageLink> m_menuLink;
    std::string m_strStatusLink;
};
