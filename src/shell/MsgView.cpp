/*
 * Shows the lines that the splitter frame supplies and turns mouse input, menu commands and update
 * hints into calls on that frame. LinkAt finds links for clicks, the pointer and the menu alike,
 * and ExecuteLink then acts by the kind of link. The context menu works in two steps: SetMenuPoint
 * stores the link in m_menuLink, then BuildContextMenu and the link commands read it from there.
 * While the frame's mode is 0 there is no text, so positions fall back to the origin and no link
 * is found.
 */
#include "shell/MsgView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <cstdlib>

#include "framework/Hints.h"
#include "framework/qt/CommonCommands.h"
#include "framework/qt/MainFrameBase.h"
#include "platform/Codepage.h"
#include "shell/CommandMenu.h"
#include "shell/MsgFrame.h"
#include "shell/SplitterFrame.h"
#include "shell/TextViewPrinting.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

CMsgView::CMsgView(CSplitterFrame* frame, QWidget* parent) : CTextView(parent), m_pFrame(frame)
{
    SetPageMode(true);
    SetSelectable(true);
    // Starts at 0 as for an empty pane; UpdateCaret sets the real width once the frame has a text.
    SetWidthInColumns(0);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setAcceptDrops(true);
    setAcceptDrops(true);
    // Only a drag over the view starts this timer. Each tick scrolls at most one line, so 20 ms
    // allows up to 50 lines a second.
    m_dragScroll.setInterval(20);
    connect(&m_dragScroll, &QTimer::timeout, this, [this] { OnDragScrollTimer(); });
    RegisterCommands();
    RegisterEditCommands();
}

std::string CMsgView::GetLine(int line) const
{
    return m_pFrame->GetMessageLine(line);
}

int CMsgView::GetLineCount() const
{
    return m_pFrame->GetMessageLineCount();
}

bool CMsgView::HasText() const
{
    return m_pFrame->GetMode() != 0;
}

// Without a text every position becomes the origin, whatever line count the frame reports.
TextPoint CMsgView::ClampPosition(int column, int line) const
{
    if (m_pFrame->GetMode() == 0)
        return {0, 0};
    return CTextView::ClampPosition(column, line);
}

void CMsgView::ParseLineAttributes(const std::string& line, AttributeRuns& runs) const
{
    m_pFrame->FindLineAttributes(line, runs);
}

bool CMsgView::IsTemplateLine(int line) const
{
    return m_pFrame->IsTemplateLine(line);
}

void CMsgView::RecalcMessageBars()
{
    if (CMsgFrame* frame = m_pFrame->GetMsgFrame())
        frame->LoadBarState();
}

// Each hint handled here ends the call, so the base class gets only the remaining ones.
// HINT_COMMIT_EDIT does nothing unless a composed text is being edited.
void CMsgView::OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject)
{
    if (hint == HINT_REDRAW_TEXT) {
        viewport()->update();
        return;
    }
    if (hint == HINT_ITEM_HEADER) {
        if (CMsgFrame* frame = m_pFrame->GetMsgFrame())
            frame->SetHeader(m_pFrame->GetCurrentMessageRecord());
        return;
    }
    if (hint == HINT_COMDOC_EDIT) {
        OnComDocEdit(hintObject);
        return;
    }
    if (hint == HINT_COMDOC_CLOSED) {
        m_pFrame->OnComDocClosed();
        return;
    }
    if (hint == HINT_COMMIT_EDIT) {
        if (GetEditedDoc() != nullptr)
            m_pFrame->CommitEdit();
        return;
    }
    CTextView::OnUpdate(sender, hint, hintObject);
}

// Drops what belonged to the previous text, then sets up the new one. The width comes before the
// scroll sizes, which depend on how the text is laid out, and the jump to the top comes before the
// caret is placed. EnsureCaretVisible therefore scrolls down only as far as firstLine needs: with
// firstLine 0 the view stays at the top.
void CMsgView::UpdateCaret(int firstLine)
{
    m_nPendingLead = 0;
    SetPreferredColumn(-1);
    ClearSelection();
    SetWidthInColumns(m_pFrame->GetMode() != 0 ? TEXT_DEFAULT_WIDTH : 0);
    UpdateScrollSizes();
    ScrollTo(0, 0);
    SetCaretPos({0, firstLine});
    EnsureCaretVisible();
    viewport()->update();
}

// ---- Links

namespace {

// The link kinds whose action exists; the reservations that user IDs, mail
// addresses (without the external mailer) and library references make are not
// built yet, so their menu item stays disabled.
bool IsLinkKindBuilt(int kind, const CKavDoc& doc)
{
    switch (kind) {
    case ATTR_URL:
    case ATTR_SERVICE_LINK:
    case ATTR_NUMBER:
        return true;
    case ATTR_MAIL_ADDRESS:
        return doc.m_bExternalMailer;
    default:
        return false;
    }
}

// Returns a reference to the one opener that all views share, so that SetUrlOpener can replace it
// in place.
CMsgView::UrlOpener& Opener()
{
    static CMsgView::UrlOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

}  // namespace

// An empty opener brings back the desktop handler. The stored function is thus never empty, and
// calling an empty std::function would throw.
void CMsgView::SetUrlOpener(UrlOpener opener)
{
    Opener() = opener ? std::move(opener) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

std::optional<MessageLink> CMsgView::LinkAt(TextPoint point) const
{
    if (m_pFrame->GetMode() == 0 || point.line < 0 || point.line >= GetLineCount())
        return std::nullopt;
    return FindLinkAt(GetExpandedLine(point.line), point.column, MessageAttributeSettingsOf(m_pFrame->GetKavDoc()));
}

bool CMsgView::OpenLinkAt(TextPoint point)
{
    const std::optional<MessageLink> link = LinkAt(point);
    if (!link)
        return false;
    ExecuteLink(*link);
    return true;
}

void CMsgView::ExecuteLink(const MessageLink& link)
{
    CKavDoc& doc = m_pFrame->GetKavDoc();
    switch (link.m_nKind) {
    case ATTR_URL:
        // Text from a message is outside input: only the schemes looked for,
        // and only through the desktop's handler, never a command line.
        if (IsOpenableUrl(link.m_strText)) {
            // Strict parsing makes a malformed address invalid instead of repairing it, and an
            // invalid one is not opened.
            const QUrl url(QString::fromLatin1(link.m_strText.c_str()), QUrl::StrictMode);
            if (url.isValid())
                Opener()(url);
        }
        break;
    case ATTR_MAIL_ADDRESS:
        if (doc.m_bExternalMailer) {
            const QUrl url(QStringLiteral("mailto:") + QString::fromLatin1(link.m_strText.c_str()), QUrl::StrictMode);
            if (url.isValid())
                Opener()(url);
            // With the external mailer an address ends here even when it made no valid URL; it
            // does not fall back to a reservation.
            break;
        }
        m_pFrame->InsertReservation(true, false, link.m_strText);
        break;
    case ATTR_SERVICE_LINK:
        m_pFrame->OpenLink(ServiceLinkPath(link.m_strText));
        break;
    case ATTR_NUMBER:
        // The first character of the link text is stepped over and the digits behind it are read,
        // so one mark followed by 123 goes to 123. Without digits atoi gives 0.
        m_pFrame->GotoNumber(std::atoi(link.m_strText.c_str() + 1));
        break;
    case ATTR_USER_ID:
        m_pFrame->InsertReservation(true, false, link.m_strText);
        break;
    case ATTR_LIBRARY_REF:
        m_pFrame->OpenLibraryReference(link.m_strText);
        break;
    default:
        break;
    }
}

std::string CMsgView::StatusTextAt(TextPoint point) const
{
    const std::optional<MessageLink> link = LinkAt(point);
    return link ? LinkMenuText(*link) : std::string();
}

void CMsgView::SetMenuPoint(TextPoint point)
{
    m_menuLink = LinkAt(point);
}

// Called on every mouse move, so the last text is remembered and only a change reaches the main
// window. Moving along one link sets the text once, and leaving it sends the empty text once.
void CMsgView::ShowStatus(const std::string& text)
{
    if (text == m_strStatusLink)
        return;
    m_strStatusLink = text;
    if (auto* main = dynamic_cast<CMainFrameBase*>(window()))
        main->SetMessageText(text);
}

// Compares the first visible line before and after scrolling, so a text that fits the pane gives
// false in both directions.
bool CMsgView::ScrollPage(bool down)
{
    const int before = FirstVisibleLine();
    ScrollVert(down ? SB_PAGEDOWN : SB_PAGEUP);
    return FirstVisibleLine() != before;
}

void CMsgView::GotoTextEnd()
{
    ScrollVert(SB_BOTTOM);
}

// The order decides who gets the press. The frame may take a middle click first; then a left press
// inside the selection is held back as a possible drag and reaches neither the base class nor the
// links. Other presses get the usual handling before a link under the pointer opens, unless links
// wait for a double-click.
void CMsgView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && m_pFrame->OnMiddleButton(event->modifiers()))
        return;
    if (BeginDragAt(*event))
        return;
    CTextView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && !m_pFrame->GetKavDoc().m_bDoubleClickOnly)
        OpenLinkAt(ClientToText(event->position().toPoint()));
}

void CMsgView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A link that opens on a double-click takes it whole: no word is selected.
    if (event->button() == Qt::LeftButton && m_pFrame->GetKavDoc().m_bDoubleClickOnly &&
        OpenLinkAt(ClientToText(event->position().toPoint())))
        return;
    CTextView::mouseDoubleClickEvent(event);
}

// The base class goes first, so the hand pointer set here over a link is the last word. Off a link
// the status is empty, which clears the message shown for the previous one.
bool CMsgView::viewportEvent(QEvent* event)
{
    const bool handled = CTextView::viewportEvent(event);
    if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const std::string status = StatusTextAt(ClientToText(move->position().toPoint()));
        if (!status.empty())
            viewport()->setCursor(Qt::PointingHandCursor);
        ShowStatus(status);
    }
    return handled;
}

namespace {

// The menus of a read message, of a composed text and of a template.
const std::vector<CommandMenuRow>& MenuRows(int which)
{
    static const std::vector<CommandMenuRow> tail = {
        {}, {57607, "印刷"}, {}, {32927, "ｽﾞｰﾑ"}, {33012, "ﾍｯﾀﾞ"}, {33013, "ﾂｰﾙﾊﾞｰ"}, {}, {32829, "ﾌﾟﾛﾊﾟﾃｨ"},
    };
    // Takes the rows by value and appends the shared tail to that copy. The static lists are built
    // on the first call, in the order written, so tail has to stand before the three that use it.
    const auto with = [](std::vector<CommandMenuRow> rows) {
        rows.insert(rows.end(), tail.begin(), tail.end());
        return rows;
    };
    static const std::vector<CommandMenuRow> read = with({
        {57634, "ｺﾋﾟｰ"}, {32825, "引用付きｺﾋﾟｰ"}, {57642, "すべて選択"}, {},
        {0, "添付ﾌｧｲﾙの保存"}, {ID_SAVE_ATTACHMENT_FIRST, "(なし)"}, {MENU_END},
        {0, "添付ﾌｧｲﾙを開く"}, {ID_OPEN_ATTACHMENT_FIRST, "(なし)"}, {MENU_END},
    });
    static const std::vector<CommandMenuRow> composed = with({
        {57643, "元に戻す"}, {57644, "やり直し"}, {}, {57635, "切り取り"}, {57634, "ｺﾋﾟｰ"},
        {32825, "引用付きｺﾋﾟｰ"}, {57637, "貼り付け"}, {}, {57642, "すべて選択"}, {}, {32977, "添付ﾌｧｲﾙを追加..."},
    });
    static const std::vector<CommandMenuRow> templ = with({
        {57643, "元に戻す"}, {57644, "やり直し"}, {}, {57635, "切り取り"}, {57634, "ｺﾋﾟｰ"},
        {32825, "引用付きｺﾋﾟｰ"}, {57637, "貼り付け"}, {}, {32845, "ﾌｨｰﾙﾄﾞの挿入"}, {}, {57642, "すべて選択"},
    });
    return which == 0 ? read : which == 1 ? composed : templ;
}

}  // namespace

std::unique_ptr<QMenu> CMsgView::BuildContextMenu()
{
    // The numbers match MenuRows: 0 for a read message, 1 for a composed text, 2 for a template.
    // The template question is asked only when something is being edited.
    const int which = GetEditedDoc() == nullptr ? 0 : IsTemplateShown() ? 2 : 1;
    std::unique_ptr<QMenu> menu =
        BuildCommandMenu(this, MenuRows(which), {this, m_pFrame, dynamic_cast<CCmdTarget*>(window())});
    m_pFrame->FillEntryPopups(*menu);
    if (m_menuLink) {
        // Fetched before anything is inserted, so that it marks the old top of the menu. The
        // result reads copy, open, separator, then the former first entry.
        QAction* first = menu->actions().value(0);
        const QString link = QString::fromStdString(Cp932ToUtf8(m_menuLink->m_strText));
        auto* copy = new QAction(link + QString::fromUtf8(" をｺﾋﾟｰ"), menu.get());
        // Goes through the command handler instead of repeating its work, so the menu entry and
        // the command behave alike.
        connect(copy, &QAction::triggered, this, [this] { OnCmdMsg(ID_COPY_LINK, nullptr); });
        auto* open = new QAction(QString::fromStdString(Cp932ToUtf8(LinkMenuText(*m_menuLink))), menu.get());
        connect(open, &QAction::triggered, this, [this] { OnCmdMsg(ID_OPEN_LINK, nullptr); });
        // Copying is offered for every kind of link, opening only for kinds with a built action.
        open->setEnabled(IsLinkKindBuilt(m_menuLink->m_nKind, m_pFrame->GetKavDoc()));
        menu->insertActions(first, {copy, open});
        menu->insertSeparator(first);
    }
    return menu;
}

void CMsgView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_pFrame->GetMode() == 0)
        return;
    // From the keyboard the menu opens below the caret.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->pos()
                          : TextToClient({GetCaretPos().column, GetCaretPos().line + 1}) - QPoint(0, 1);
    // Has to come before the menu is built, which reads the stored link. A point without a link
    // clears the one from the previous menu.
    SetMenuPoint(ClientToText(at));
    // exec returns when the menu closes, and the temporary owner deletes the menu only after that.
    BuildContextMenu()->exec(viewport()->mapToGlobal(at));
}

// The handlers test the stored link again instead of relying on the disabled state, because a
// command can also arrive without the menu.
void CMsgView::RegisterCommands()
{
    OnCommand(ID_COPY_LINK, [this] {
        if (m_menuLink)
            QGuiApplication::clipboard()->setText(QString::fromStdString(Cp932ToUtf8(m_menuLink->m_strText)));
    });
    OnUpdateCommand(ID_COPY_LINK, [this](CCmdUI& ui) { ui.Enable(m_menuLink.has_value()); });
    OnCommand(ID_OPEN_LINK, [this] {
        if (m_menuLink && IsLinkKindBuilt(m_menuLink->m_nKind, m_pFrame->GetKavDoc()))
            ExecuteLink(*m_menuLink);
    });
    OnUpdateCommand(ID_OPEN_LINK, [this](CCmdUI& ui) {
        ui.Enable(m_menuLink.has_value() && IsLinkKindBuilt(m_menuLink->m_nKind, m_pFrame->GetKavDoc()));
    });
    OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(*this, GetPrintTitle()); });
    OnUpdateCommand(ID_FILE_PRINT, [this](CCmdUI& ui) { ui.Enable(GetLineCount() > 0); });
    OnCommand(ID_EDIT_SELECT_ALL, [this] {
        // The end is the start of the line after the last one, so the last line is selected in
        // full: 10 lines give the range from {0, 0} to {0, 10}.
        SetSelection({0, 0}, {0, GetLineCount()});
        viewport()->update();
    });
}
