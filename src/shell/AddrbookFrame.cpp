/*
 * Runs the address book window: a folder tree and an address list side by side, with menus and
 * command texts built from one table. Commands go along a route with the active pane ahead of the
 * frame; the frame's own handlers add entries, import and export, and set the list's look. Changes
 * to the book go through the document, and mail goes to the main frame. The window's settings are
 * read while it is built and first shown, and written once, at the first close or in the
 * destructor.
 */
#include "shell/AddrbookFrame.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "framework/qt/FramePlacement.h"
#include "framework/qt/MyDialog.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "res/StringTable.h"
#include "settings/SheetText.h"
#include "shell/AddrPropDlg.h"
#include "shell/AddrbookCommands.h"
#include "shell/AddrbookListView.h"
#include "shell/AddrbookTreeView.h"
#include "shell/FlatToolBar.h"
#include "shell/MainFrame.h"
#include "store/AddrArray.h"
#include "store/KavDoc.h"

namespace {

constexpr const char* kSection = "Addrbook";
constexpr int DEFAULT_SPLIT = 100;
// Send mail | new address, new folder | delete, properties (button table indexes).
const std::vector<int> kToolBarButtons = {103, -1, 104, 49, -1, 51, 39};

// The texts are UTF-8 here and become Shift-JIS in AddrbookCommands. A prompt may carry a second,
// shorter text after its line break.
struct CommandText {
    uint32_t id;
    const char* text;
    const char* prompt;
};

const CommandText kCommands[] = {
    {ID_ADDR_NEW_ADDRESS, "新しいｱﾄﾞﾚｽ(&N)", "新しいｱﾄﾞﾚｽを作成します\n新しいｱﾄﾞﾚｽ"},
    {ID_ADDR_NEW_FOLDER, "新しいﾌｫﾙﾀﾞ(&F)", "新しいﾌｫﾙﾀﾞを作成します\n新しいﾌｫﾙﾀﾞ"},
    {ID_ADDR_SEND_MAIL, "ﾒｰﾙ送信(&S)", "選択されているｱﾄﾞﾚｽにﾒｰﾙを送信します\nﾒｰﾙ送信"},
    {ID_ADDR_IMPORT, "ｲﾝﾎﾟｰﾄ(&I)...", "CSV ﾌｧｲﾙからｱﾄﾞﾚｽを取り込みます"},
    {ID_ADDR_EXPORT, "ｴｸｽﾎﾟｰﾄ(&E)...", "ｱﾄﾞﾚｽを CSV ﾌｧｲﾙに書き出します"},
    {ID_ADDR_PROPERTIES, "ﾌﾟﾛﾊﾟﾃｨ(&O)", "選択されている項目のﾌﾟﾛﾊﾟﾃｨを表示します\nﾌﾟﾛﾊﾟﾃｨ"},
    {ID_ADDR_EXIT, "終了(&X)", "ｱﾄﾞﾚｽ帳を閉じます"},
    {ID_ADDR_MOVE_UP, "上へ移動(&U)", "選択されているｱﾄﾞﾚｽを上へ移動します"},
    {ID_ADDR_MOVE_DOWN, "下へ移動(&D)", "選択されているｱﾄﾞﾚｽを下へ移動します"},
    {ID_ADDR_MOVE_TO, "移動(&M)...", "選択されているｱﾄﾞﾚｽを別のﾌｫﾙﾀﾞへ移動します"},
    {ID_ADDR_DELETE, "削除(&D)", "選択されている項目を削除します\n削除"},
    {ID_ADDR_TOOLBAR, "ﾂｰﾙﾊﾞｰ(&T)", "ﾂｰﾙﾊﾞｰの表示を切り替えます"},
    {ID_ADDR_STATUS_BAR, "ｽﾃｰﾀｽﾊﾞｰ(&S)", "ｽﾃｰﾀｽﾊﾞｰの表示を切り替えます"},
    {ID_ADDR_SORT_FIRST, "名前順(&N)", "名前で並べ替えます"},
    {ID_ADDR_SORT_FIRST + 1, "ｱﾄﾞﾚｽ順(&A)", "ｱﾄﾞﾚｽで並べ替えます"},
    {ID_ADDR_SORT_FIRST + 2, "所属順(&C)", "所属で並べ替えます"},
    {ID_ADDR_SORT_FIRST + 3, "部課名順(&D)", "部課名で並べ替えます"},
    {ID_ADDR_SORT_FIRST + 4, "ﾒﾓ順(&M)", "ﾒﾓで並べ替えます"},
    {ID_ADDR_SORT_NONE, "なし(&O)", "並べ替えをしません"},
    {ID_ADDR_SMALL_ICONS, "小さいｱｲｺﾝ(&M)", "小さいｱｲｺﾝで表示します"},
    {ID_ADDR_DETAILS, "詳細(&D)", "詳細を表示します"},
};

CCommandTable AddrbookCommands()
{
    CCommandTable table;
    for (const CommandText& c : kCommands)
        table.Add({c.id, Utf8ToCp932(c.text), "", Utf8ToCp932(c.prompt)});
    return table;
}

MenuEntry SortMenu()
{
    std::vector<MenuEntry> items;
    // Runs from 59413 to 59417, the five columns, and stops before the no-sort entry, which
    // follows its own separator.
    for (uint32_t id = ID_ADDR_SORT_FIRST; id < ID_ADDR_SORT_NONE; ++id)
        items.push_back(MenuCommand(id));
    items.push_back(MenuSeparator());
    items.push_back(MenuCommand(ID_ADDR_SORT_NONE));
    return MenuPopup(Utf8ToCp932("並べ替え(&S)"), items);
}

std::vector<MenuEntry> AddrbookMenus()
{
    const auto C = MenuCommand;
    const auto Sep = MenuSeparator;
    return {
        MenuPopup(Utf8ToCp932("ﾌｧｲﾙ(&F)"), {C(ID_ADDR_NEW_ADDRESS), C(ID_ADDR_NEW_FOLDER), Sep(), C(ID_ADDR_SEND_MAIL),
                                            Sep(), C(ID_ADDR_IMPORT), C(ID_ADDR_EXPORT), Sep(), C(ID_ADDR_PROPERTIES),
                                            Sep(), C(ID_ADDR_EXIT)}),
        MenuPopup(Utf8ToCp932("編集(&E)"), {C(ID_ADDR_MOVE_UP), C(ID_ADDR_MOVE_DOWN), C(ID_ADDR_MOVE_TO), Sep(),
                                            C(ID_ADDR_DELETE)}),
        MenuPopup(Utf8ToCp932("表示(&V)"), {C(ID_ADDR_TOOLBAR), C(ID_ADDR_STATUS_BAR), Sep(), SortMenu(), Sep(),
                                            C(ID_ADDR_SMALL_ICONS), C(ID_ADDR_DETAILS)}),
    };
}

MenuEntry ContextMenuOf(CAddrbookFrame::ContextMenu menu)
{
    const auto C = MenuCommand;
    const auto Sep = MenuSeparator;
    if (menu == CAddrbookFrame::TREE_MENU)
        return MenuPopup({}, {C(ID_ADDR_NEW_ADDRESS), C(ID_ADDR_NEW_FOLDER), Sep(), C(ID_ADDR_DELETE),
                              C(ID_ADDR_PROPERTIES)});
    // The list's menu adds sorting and moving, which the tree's does not offer.
    return MenuPopup({}, {SortMenu(), Sep(), C(ID_ADDR_MOVE_UP), C(ID_ADDR_MOVE_DOWN), Sep(), C(ID_ADDR_NEW_ADDRESS),
                          C(ID_ADDR_NEW_FOLDER), Sep(), C(ID_ADDR_DELETE), C(ID_ADDR_PROPERTIES)});
}

// "name |pattern|name |pattern||" as the file dialogs take it; the patterns
// in both cases, since names on Linux keep their case.
QString FileFilter()
{
    const QStringList parts = TrId(IDS_ADDR_CSV_FILTER).split('|');
    QStringList filters;
    // Takes the parts in pairs. With "CSV (*.CSV)|*.CSV||" the first pair gives "CSV (*.CSV
    // *.csv)", and the empty name that follows ends the list.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString name = parts[i].trimmed();
        const QString pattern = parts[i + 1];
        name.replace("(" + pattern + ")", "(" + pattern + (pattern.toLower() != pattern ? " " + pattern.toLower() : "") + ")");
        filters << name;
    }
    return filters.join(";;");
}

}  // namespace

CAddrbookFrame::CAddrbookFrame(CKavDoc& doc, CMainFrame* main, CMessageQueue& queue)
    : CMainFrameBase(queue, main), m_doc(doc), m_pMain(main)
{
    setWindowFlag(Qt::Window);
    // Closing only hides the window, so the object and its first-show mark live on until it is
    // deleted.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(Tr("ｱﾄﾞﾚｽ帳"));
    SetCommandTable(AddrbookCommands());
    BuildMenuBar(AddrbookMenus());
    BuildWindow();
    RegisterCommands();
}

CAddrbookFrame::~CAddrbookFrame()
{
    // Saves for a window that was never closed; after a close this does nothing. The panes still
    // exist here, as the base class deletes them later.
    SaveSettings();
}

void CAddrbookFrame::BuildWindow()
{
    m_pSplitter = new QSplitter(Qt::Horizontal, this);
    m_pTree = new CAddrbookTreeView(m_doc, *this, m_pSplitter);
    m_pList = new CAddrbookListView(m_doc, *this, m_pSplitter);
    m_pTree->SetListView(m_pList);
    m_pSplitter->addWidget(m_pTree);
    m_pSplitter->addWidget(m_pList);
    // The list takes the extra width when the window grows.
    m_pSplitter->setStretchFactor(1, 1);
    const int split = CProfile::Instance().GetProfileInt(kSection, "SplitPos", DEFAULT_SPLIT);
    m_pSplitter->setSizes({split, 100});
    SetClientWidget(m_pSplitter);
    // The route needs a pane from the start, before either has been used.
    m_pActivePane = m_pList;

    m_pToolBar = new CFlatToolBar(*this);
    m_pToolBar->Create(ID_ADDRBOOK_TOOLBAR, Tr("ｱﾄﾞﾚｽ帳"), kToolBarButtons, false);
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
    m_pToolBar->setVisible(m_doc.m_bAddrbookToolBar);
    statusBar()->setVisible(m_doc.m_bAddrbookStatusBar);
    resize(560, 360);
    m_pTree->Rebuild();
}

std::vector<CCmdTarget*> CAddrbookFrame::GetCommandRoute() const
{
    // The active pane stands first, ahead of the frame. The cast is there because the route holds
    // plain pointers and this method is const.
    return {m_pActivePane, const_cast<CAddrbookFrame*>(this)};
}

void CAddrbookFrame::RegisterCommands()
{
    OnCommand(ID_ADDR_NEW_ADDRESS, [this] { OnNewAddress(); });
    OnCommand(ID_ADDR_NEW_FOLDER, [this] { OnNewFolder(); });
    OnCommand(ID_ADDR_IMPORT, [this] { OnImport(); });
    OnCommand(ID_ADDR_EXPORT, [this] { OnExport(); });
    OnCommand(ID_ADDR_EXIT, [this] { close(); });
    OnCommand(ID_ADDR_TOOLBAR, [this] {
        // The new state comes from what is on the screen, not from the stored flag, so the two
        // agree again after each switch.
        m_doc.m_bAddrbookToolBar = !m_pToolBar->isVisible();
        m_pToolBar->setVisible(m_doc.m_bAddrbookToolBar);
    });
    OnUpdateCommand(ID_ADDR_TOOLBAR, [this](CCmdUI& ui) { ui.SetCheck(m_pToolBar->isVisible() ? 1 : 0); });
    OnCommand(ID_ADDR_STATUS_BAR, [this] {
        m_doc.m_bAddrbookStatusBar = !statusBar()->isVisible();
        statusBar()->setVisible(m_doc.m_bAddrbookStatusBar);
    });
    OnUpdateCommand(ID_ADDR_STATUS_BAR, [this](CCmdUI& ui) { ui.SetCheck(statusBar()->isVisible() ? 1 : 0); });
    // The list's look, whichever pane has the focus.
    OnCommandRange(ID_ADDR_SORT_FIRST, ID_ADDR_SORT_NONE, [this](uint32_t id) {
        // 59415 gives column 2; the no-sort command gives -1, the list's mark for no sorting.
        m_pList->SetSortColumn(id == ID_ADDR_SORT_NONE ? -1 : static_cast<int>(id - ID_ADDR_SORT_FIRST));
    });
    OnUpdateCommandRange(ID_ADDR_SORT_FIRST, ID_ADDR_SORT_NONE, [this](CCmdUI& ui) {
        const int column = ui.m_nID == ID_ADDR_SORT_NONE ? -1 : static_cast<int>(ui.m_nID - ID_ADDR_SORT_FIRST);
        ui.SetRadio(column == m_pList->GetSortColumn());
    });
    for (const uint32_t id : {ID_ADDR_SMALL_ICONS, ID_ADDR_DETAILS}) {
        const int style = id == ID_ADDR_SMALL_ICONS ? CAddrbookListView::STYLE_SMALL_ICONS : CAddrbookListView::STYLE_DETAILS;
        // The style is captured by value, since the loop's variable is gone when the command
        // comes.
        OnCommand(id, [this, style] { m_pList->SetListStyle(style); });
        OnUpdateCommand(id, [this, style](CCmdUI& ui) { ui.SetRadio(m_pList->GetListStyle() == style); });
    }
}

int32_t CAddrbookFrame::SelectedFolder() const
{
    const int32_t folder = m_pTree->GetSelectedFolder();
    // With no folder selected, new entries go into the root folder, entry 0.
    return folder >= 0 ? folder : 0;
}

void CAddrbookFrame::OnNewAddress()
{
    CAddrPropDlg dialog(this);
    if (RunDialog(dialog) != IDOK)
        return;
    CAddr fields;
    fields.m_nKind = CAddr::ADDRESS;
    // The dialog's texts are already Shift-JIS, so they go into the entry unchanged.
    fields.m_strName = dialog.m_strFields[CAddrPropDlg::NAME];
    fields.m_strAddress = dialog.m_strFields[CAddrPropDlg::ADDRESS];
    fields.m_strCompany = dialog.m_strFields[CAddrPropDlg::COMPANY];
    fields.m_strDepartment = dialog.m_strFields[CAddrPropDlg::DEPARTMENT];
    fields.m_strMemo = dialog.m_strFields[CAddrPropDlg::MEMO];
    m_doc.AddAddrEntry(nullptr, SelectedFolder(), fields);
}

void CAddrbookFrame::OnNewFolder()
{
    CAddrFolderPropDlg dialog(this);
    if (RunDialog(dialog) != IDOK)
        return;
    CAddr fields;
    fields.m_nKind = CAddr::FOLDER;
    fields.m_strName = dialog.m_strName;
    m_doc.AddAddrEntry(nullptr, SelectedFolder(), fields);
}

void CAddrbookFrame::AddSender(const std::string& name, const std::string& address)
{
    CAddr fields;
    fields.m_strName = name;
    fields.m_strAddress = address;
    // The kind is left as CAddr sets it, and the entry goes into the root folder whatever the tree
    // has selected.
    m_doc.AddAddrEntry(nullptr, 0, fields);
}

std::string CAddrbookFrame::ChooseFile(bool save)
{
    // A function set in m_chooseFile answers in place of the dialog; an empty path from either
    // means no choice.
    if (m_chooseFile)
        return m_chooseFile(save);
    QFileDialog dialog(this, TrId(save ? IDS_ADDR_EXPORT_TITLE : IDS_ADDR_IMPORT_TITLE));
    dialog.setNameFilter(FileFilter());
    // Added to a name typed without an ending: book becomes book.csv.
    dialog.setDefaultSuffix("csv");
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // An export may name a new file, an import must find one.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The export writes over a file of that name without asking, as it always did.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return PathFromScreen(dialog.selectedFiles().first());
}

void CAddrbookFrame::OnImport()
{
    const std::string path = ChooseFile(false);
    if (path.empty())
        return;
    // Only a negative result is a failure; an import that returns 0 shows no message.
    if (m_doc.ImportAddrBook(nullptr, path) < 0)
        if (CUiServices* ui = GetApp().m_pUiServices)
            ui->MessageBox(IDS_CANNOT_OPEN, MB_ICONEXCLAMATION, 0, path);
}

void CAddrbookFrame::OnExport()
{
    const std::string path = ChooseFile(true);
    if (path.empty())
        return;
    if (!m_doc.ExportAddrBook(path))
        if (CUiServices* ui = GetApp().m_pUiServices)
            ui->MessageBox(IDS_CANNOT_OPEN, MB_ICONEXCLAMATION, 0, path);
}

void CAddrbookFrame::MailTo(const std::string& names)
{
    // The main frame is tried first; if it takes the names there is nothing to ask.
    if (m_pMain != nullptr && m_pMain->InsertAddressToProperties(names))
        return;
    CUiServices* ui = GetApp().m_pUiServices;
    // Without UI services nobody can answer, so no mail is started; a no has the same end.
    if (ui != nullptr && ui->MessageBox(IDS_ADDR_NEW_MAIL, MB_YESNO | MB_ICONEXCLAMATION) == IDYES && m_pMain != nullptr)
        m_pMain->NewMailTo(names);
}

int CAddrbookFrame::RunDialog(CMyDialog& dialog)
{
    return m_runDialog ? m_runDialog(dialog) : dialog.DoModal();
}

void CAddrbookFrame::ShowContextMenu(ContextMenu menu, const QPoint& globalPos)
{
    if (m_runMenu) {
        m_runMenu(menu, globalPos);
        return;
    }
    QMenu* popup = BuildMenu(ContextMenuOf(menu), this);
    // Brings the entries' states and marks up to date before the menu is shown.
    UpdateMenu(popup);
    popup->exec(globalPos);
    // exec returns only when the menu has closed, so the popup can be deleted right after.
    delete popup;
}

// ---- Showing and closing

void CAddrbookFrame::showEvent(QShowEvent* event)
{
    CMainFrameBase::showEvent(event);
    // The stored placement is used at the first show only; later shows leave the window's place
    // alone.
    if (!m_bFirstShow)
        return;
    m_bFirstShow = false;
    std::vector<uint8_t> bytes;
    QRect normal;
    int showCmd = 0;
    // With nothing stored, or bytes that cannot be read as a placement, the size from BuildWindow
    // stays.
    if (!CProfile::Instance().GetProfileBinary(kSection, "WP", bytes) || !CMainFrame::ReadPlacement(bytes, normal, showCmd))
        return;
    // A window put away minimised comes back as a normal one.
    setGeometry(normal);
    // The normal place is set before maximising, so restoring the window later goes back to it.
    if (showCmd == SW_SHOWMAXIMIZED)
        showMaximized();
}

void CAddrbookFrame::closeEvent(QCloseEvent* event)
{
    SaveSettings();
    CMainFrameBase::closeEvent(event);
}

void CAddrbookFrame::SaveSettings()
{
    // Only the first call writes, so the destructor after a close does not write a second time.
    if (m_bSettingsSaved)
        return;
    m_bSettingsSaved = true;
    CProfile& profile = CProfile::Instance();
    const QList<int> sizes = m_pSplitter->sizes();
    // The first size is the tree's width, which BuildWindow reads back.
    if (!sizes.isEmpty())
        profile.WriteProfileInt(kSection, "SplitPos", sizes.first());
    const int showCmd = isMaximized() ? SW_SHOWMAXIMIZED : isMinimized() ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    // A maximised or minimised window's geometry is not the one to restore, so Qt's normal
    // geometry is stored instead.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    const std::vector<uint8_t> bytes = CMainFrame::MakePlacement(normal, showCmd);
    profile.WriteProfileBinary(kSection, "WP", bytes.data(), bytes.size());
    m_pList->SaveSettings();
}
