/*
 * Provides the property pages of things the user composes: mails, forwards, posts, binary mails,
 * uploads and message templates. All but the template page use the helpers of CPropComposed, whose
 * constructors pick their controls through the Add calls. Load copies the item into members,
 * DoDataExchange moves members to and from the controls, and the edit handlers write the members
 * into the item and mark its list as modified. Titles can be typed, taken from a template or made
 * automatically, and item flags record which, so that a typed title survives a later choice of
 * template.
 */
#include "settings/PropComposedPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>

#include "framework/AppState.h"
#include "framework/qt/MainFrameBase.h"
#include "platform/Codepage.h"
#include "settings/ModelessPropSheet.h"
#include "settings/SheetText.h"
#include "store/DateTime.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"

namespace {

constexpr size_t kTitleBytes = 40;
constexpr uint32_t ID_OPEN_ADDRESS_BOOK = 32938;  // the main window's address book command
// The template bits have the same values as the type bits for NAPLPS and JPEG below. They do not
// clash as long as each is tested only on its own sort of item.
constexpr uint32_t TEMPLATE_RE_TWO = 0x1000;
constexpr uint32_t TEMPLATE_QUOTE = 0x800;
constexpr uint32_t TYPE_NAPLPS = 0x800;
constexpr uint32_t TYPE_JPEG = 0x1000;
constexpr uint32_t BINMAIL_NAPLPS = 0x1;
constexpr uint32_t TYPE_FLAGS = ITEM_BINARY | TYPE_NAPLPS | TYPE_JPEG;

// The folder part of a path, its separator kept.
std::string FolderOf(const std::string& path)
{
    const size_t at = path.find_last_of("\\/:");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

}  // namespace

// ---- The shared part

CPropComposed::CPropComposed() = default;

void CPropComposed::AddTitle(const char* label)
{
    m_pTitle = AddField(IDC_COMPOSED_TITLE, label, true, kTitleBytes);
    OnEdited(m_pTitle, [this] {
        CItem* item = Item();
        if (item == nullptr || List() == nullptr)
            return;
        // Marks the title as the user's own, which makes OnTemplateChosen leave it alone from then
        // on.
        if (MarksTypedTitle())
            item->SetFlags(COMPOSED_TITLE_TYPED, COMPOSED_TITLE_TYPED);
        StoreTitle(m_strTitle);
        // For an upload with a template the title also counts as a change of the entry list,
        // beyond what StoreTitle reports.
        if (IsUpload() && TemplateChosen())
            EntryListEdited();
    });
}

void CPropComposed::AddRecipients(const char* label)
{
    m_pRecipients = AddField(IDC_RECIPIENTS, label, true);
    m_pAddressBook = AddButton(IDC_ADDRESS_BOOK, "...");
    OnEdited(m_pRecipients, [this] { StoreText(m_strRecipients, RecipientsFillTemplate()); });
    connect(m_pAddressBook, &QPushButton::clicked, this, [this] {
        // The main window's address book command.
        if (auto* main = dynamic_cast<CMainFrameBase*>(GetApp().GetMainWnd()))
            main->ExecuteCommand(ID_OPEN_ADDRESS_BOOK);
    });
}

void CPropComposed::AddSender()
{
    m_pSender = AddField(IDC_SENDER_NAME, "差出人名 (&F):", true);
    OnEdited(m_pSender, [this] {
        if (CItem* item = Item(); item && List()) {
            item->SetName(m_strSender.c_str());
            List()->m_bModified = 1;
        }
    });
}

void CPropComposed::AddMade(const char* label)
{
    m_pMade = AddField(IDC_MADE, label);
}

void CPropComposed::AddTemplate()
{
    m_pTemplate = AddCombo(IDC_TEMPLATE, "ﾃﾝﾌﾟﾚｰﾄ(&T):", {});
    OnChosen(m_pTemplate, [this] { OnTemplateChosen(); });
}

void CPropComposed::AddAutoTitle()
{
    m_pAutoTitle = AddCheck(IDC_AUTO_TITLE, "題名の自動設定(&U)");
}

void CPropComposed::AddFile()
{
    m_pFile = AddField(IDC_SEND_FILE, "ﾌｧｲﾙ(&F):", true);
    m_pChooseFile = AddButton(IDC_CHOOSE_FILE, "...");
    OnEdited(m_pFile, [this] {
        if (CItem* item = Item(); item && List()) {
            item->m_strPath = m_strFile;
            FileChanged();
        }
    });
    connect(m_pChooseFile, &QPushButton::clicked, this, [this] { ChooseFile(); });
}

void CPropComposed::Load(const PropSelection& sel, CKavDoc& doc)
{
    const CItem& item = *sel.item;
    m_strTitle = item.m_szTitle;
    m_strRecipients = item.m_strText;
    m_strSender = item.m_szName;
    m_strMade = FormatFileTimeString(FFT_DATE_TIME, item.m_ftTime);
    m_strFile = item.m_strPath;
    m_bAutoTitle = (item.m_dwFlags & ITEM_AUTO_TITLE) != 0;
    // Position 0 means no template. It also stays when the item's template number is not in the
    // list.
    m_nTemplatePos = 0;
    if (item.m_nTemplate == 0 || m_pTemplate == nullptr)
        return;
    if (CItemArray* templates = doc.LoadTemplateList()) {
        // Entry 0 of the template list is skipped, while the combo has its "none" row at index 0.
        // List position and combo index therefore agree: a template at position 3 is row 3.
        for (int32_t i = 1; i < templates->GetCount(); ++i)
            if (templates->GetNumber(i) == item.m_nTemplate)
                m_nTemplatePos = i;
        doc.ReleaseContents(templates);
    }
}

// A page creates only some of these controls. The auto title check and the template combo are
// tested here because a page may lack them.
bool CPropComposed::DoDataExchange(bool save)
{
    ExchangeText(m_pTitle, m_strTitle, save);
    ExchangeText(m_pRecipients, m_strRecipients, save);
    ExchangeText(m_pSender, m_strSender, save);
    ExchangeText(m_pMade, m_strMade, save);
    ExchangeText(m_pFile, m_strFile, save);
    if (m_pAutoTitle)
        ExchangeCheck(m_pAutoTitle, m_bAutoTitle, save);
    if (m_pTemplate) {
        // An empty combo reports -1, which becomes 0. When showing, a position beyond the filled
        // rows selects "none" without changing m_nTemplatePos, so a later exchange can still show
        // it once the combo is filled.
        if (save)
            m_nTemplatePos = std::max(0, m_pTemplate->currentIndex());
        else
            m_pTemplate->setCurrentIndex(m_nTemplatePos < m_pTemplate->count() ? m_nTemplatePos : 0);
    }
    return true;
}

void CPropComposed::UpdateControls()
{
    FillTemplateCombo();
}

// Refilling drops the combo's selection to the "none" row. Whoever calls this has to exchange the
// members to the controls afterwards to bring the chosen template back.
void CPropComposed::FillTemplateCombo()
{
    if (m_pTemplate == nullptr)
        return;
    m_pTemplate->clear();
    m_pTemplate->addItem(Tr("(なし)"));
    CKavDoc* doc = Document();
    CItemArray* templates = doc ? doc->LoadTemplateList() : nullptr;
    if (templates == nullptr)
        return;
    for (int32_t i = 1; i < templates->GetCount(); ++i)
        m_pTemplate->addItem(ScreenSjis(templates->GetTitle(i)));
    doc->ReleaseContents(templates);
}

// Asks the item and not the combo, so during a change of template the answer depends on
// m_nTemplate having been set first.
bool CPropComposed::TemplateChosen() const
{
    const CItem* item = Item();
    return item != nullptr && item->m_nTemplate != 0;
}

// Gives a default TemplateInfo for position 0, a missing list or a position past its end. The
// fields are copied out because the list is released before returning.
CPropComposed::TemplateInfo CPropComposed::TemplateAt(int pos)
{
    TemplateInfo info;
    CKavDoc* doc = Document();
    CItemArray* templates = doc && pos > 0 ? doc->LoadTemplateList() : nullptr;
    if (templates == nullptr)
        return info;
    if (pos < templates->GetCount()) {
        const CItem& t = *templates->GetItem(pos);
        info = {t.m_nNumber, t.m_strText, (t.m_dwFlags & TEMPLATE_RE_TWO) != 0};
    }
    doc->ReleaseContents(templates);
    return info;
}

void CPropComposed::StoreTitle(const std::string& title)
{
    CItem* item = Item();
    if (item == nullptr || List() == nullptr)
        return;
    CopyFieldBounded(item->m_szTitle, kTitleBytes, title);
    // The title is read back from the item, so the page shows what fitted into the field and not
    // the longer text that was passed in.
    m_strTitle = item->m_szTitle;
    EntryEdited();
}

void CPropComposed::MakeAutoTitle(bool reTwo)
{
    const std::string title = AutoTitle(reTwo);
    OnAutoTitleOn();
    StoreTitle(title);
    // The first exchange sets the checks and texts that UpdateControls reads on some pages.
    // UpdateControls then refills the template combo, which loses its selection, and the second
    // exchange restores it.
    DoDataExchange(false);
    UpdateControls();
    DoDataExchange(false);
}

// Applies the chosen template to the item. A typed title is kept in all cases. Otherwise a
// template with a title of its own supplies it, and one without a title, or no template at all,
// leads to an automatic title.
void CPropComposed::OnTemplateChosen()
{
    CItem* item = Item();
    if (item == nullptr || List() == nullptr)
        return;
    const int pos = m_nTemplatePos;
    const bool typed = (item->m_dwFlags & COMPOSED_TITLE_TYPED) != 0;
    if (pos == 0) {
        item->m_nTemplate = 0;
        if (!typed)
            MakeAutoTitle(false);
    } else {
        const TemplateInfo t = TemplateAt(pos);
        item->m_nTemplate = t.number;
        if (!typed && !t.title.empty()) {
            m_bAutoTitle = 0;
            // A title from a template is fixed text, so the item is no longer marked as automatic.
            // For uploads that flag is not touched.
            if (!IsUpload())
                item->SetFlags(0, ITEM_AUTO_TITLE);
            StoreTitle(t.title);
            if (m_pTitle)
                m_pTitle->setReadOnly(false);
            // m_bAutoTitle and m_strTitle were changed in the members only; this shows them.
            DoDataExchange(false);
        } else if (!typed) {
            MakeAutoTitle(t.reTwo);
        }
    }
    EntryListEdited();
}

// Finds the entry the item refers to, loads the list it is in and lets the callback write a title
// from it. Each early return gives an empty string, which CPropWrite::AutoTitle takes as a sign to
// use its default title.
std::string CPropComposed::TitleFromReferred(const std::function<void(CItemArray&, int32_t, TitleBuffer&)>& make)
{
    CKavDoc* doc = Document();
    CItem* item = Item();
    int32_t place = -1, entry = -1;
    if (doc == nullptr || item == nullptr || !doc->FindItemByUids(place, entry, *item))
        return {};
    CItemArray* list = doc->LoadContentsByIndex(place, false);
    if (list == nullptr)
        return {};
    // Zeroed first, so a callback that writes nothing also yields an empty title.
    TitleBuffer title = {};
    make(*list, entry, title);
    // The list is released only after the callback has finished with it; the title was written to
    // the local buffer and outlives it.
    doc->ReleaseContents(list);
    return title;
}

std::string CPropComposed::ReplyTitleOfAnswered(bool plain, bool reTwo)
{
    return TitleFromReferred([&](CItemArray& list, int32_t entry, TitleBuffer& title) {
        list.MakeReplyTitle(title, entry, plain, reTwo);
    });
}

std::string CPropComposed::ForwardTitleOfForwarded()
{
    return TitleFromReferred(
        [](CItemArray& list, int32_t entry, TitleBuffer& title) { list.MakeForwardTitle(title, entry); });
}

// Appends an address to the recipients, separated by a comma, and selects it in the field. Returns
// false when the page has no recipients field or no item to write to.
bool CPropComposed::AddAddress(const std::string& address)
{
    CItem* item = Item();
    if (m_pRecipients == nullptr || item == nullptr || List() == nullptr)
        return false;
    // Takes over what is typed in the controls first, so that the exchange below does not
    // overwrite it with an older value.
    TakeValues();
    // The offset of the new address in bytes, counting the comma: after "AAA" it is 4, so in
    // "AAA,BBB" the selection covers "BBB".
    const size_t start = m_strRecipients.empty() ? 0 : m_strRecipients.size() + 1;
    if (!m_strRecipients.empty())
        m_strRecipients += ",";
    m_strRecipients += address;
    DoDataExchange(false);
    // The selection counts characters on screen and not bytes of the stored text, so the part in
    // front is converted before its length is taken.
    const QString shownBefore = ScreenSjis(m_strRecipients.substr(0, start));
    m_pRecipients->setSelection(shownBefore.size(), m_pRecipients->text().size() - shownBefore.size());
    StoreText(m_strRecipients, true);
    return true;
}

// Several pages keep their text in the item's m_strText: here it can be recipients or, for an
// upload, the search key. templateField tells whether a template may use it, in which case the
// whole entry is reported as changed.
void CPropComposed::StoreText(const std::string& text, bool templateField)
{
    CItem* item = Item();
    if (item == nullptr || List() == nullptr)
        return;
    item->m_strText = text;
    // A chosen template may put the text into the message.
    if (templateField && TemplateChosen())
        EntryListEdited();
    else
        List()->m_bModified = 1;
}

void CPropComposed::FileChanged()
{
    // List() is not tested here; both callers have made sure of it.
    List()->m_bModified = 1;
    if (IsUpload() && TemplateChosen())
        EntryListEdited();
    // The message view of the selection's browser shows the file too.
    const PropSelection* sel = Selection();
    if (sel != nullptr && sel->browser)
        if (CModelessPropSheet* sheet = Sheet())
            sheet->RebroadcastMessage();
    // Brings the focus to the file field when the change came from elsewhere, such as the file
    // dialog, but not while the page is hidden.
    if (m_pFile && !m_pFile->hasFocus() && isVisible())
        m_pFile->setFocus();
}

void CPropComposed::ChooseFile()
{
    CKavDoc* doc = Document();
    CItem* item = Item();
    if (doc == nullptr || item == nullptr || List() == nullptr)
        return;
    std::string folder = doc->m_szUpPath;
    // A trailing separator is dropped for the dialog. The length test keeps a lone "/" from
    // becoming an empty path.
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    const QString start = m_strFile.empty() ? PathOnScreen(folder) : PathOnScreen(m_strFile);
    const QString chosen =
        QFileDialog::getOpenFileName(this, Tr("送信するﾌｧｲﾙの選択"), start, Tr("すべてのﾌｧｲﾙ (*)"));
    // An empty result means the dialog was cancelled; the item and the remembered folder stay as
    // they were.
    if (chosen.isEmpty())
        return;
    m_strFile = PathFromScreen(chosen);
    item->m_strPath = m_strFile;
    // The folder of the chosen file is remembered in the document, so the next choice without a
    // file starts there.
    doc->m_szUpPath = FolderOf(m_strFile);
    DoDataExchange(false);
    FileChanged();
}

// ---- Mail to send

CPropWrite::CPropWrite()
{
    AddTitle();
    AddRecipients("宛先ID(&I):");
    AddSender();
    AddMade();
    AddTemplate();
}

void CPropWrite::UpdateControls()
{
    CPropComposed::UpdateControls();
    const CItemArray* list = List();
    const CItem* owner = list ? list->GetOwner() : nullptr;
    // Recipients can be edited only if the list belongs to the place with the code "MAIL". A list
    // without an owner counts as not being one.
    const bool mail = owner != nullptr && std::strcmp(owner->m_szCode, "MAIL") == 0;
    m_pRecipients->setEnabled(mail);
    m_pAddressBook->setEnabled(mail);
}

// The automatic flag is set even when there is no mail being answered and the default title is
// used.
std::string CPropWrite::AutoTitle(bool reTwo)
{
    if (CItem* item = Item())
        item->SetFlags(ITEM_AUTO_TITLE, ITEM_AUTO_TITLE);
    const std::string reply = ReplyTitleOfAnswered(false, reTwo);
    return reply.empty() ? Utf8ToCp932("新しいﾒｰﾙ") : reply;
}

// ---- Forward mail

CPropForwardMail::CPropForwardMail()
{
    AddAutoTitle();
    AddTitle();
    AddRecipients("宛先ID(&I):");
    AddSender();
    AddMade();
    AddTemplate();
    OnClicked(m_pAutoTitle, [this] {
        CItem* item = Item();
        if (item == nullptr || List() == nullptr)
            return;
        if (m_bAutoTitle) {
            MakeAutoTitle(false);
        } else {
            // Unticking leaves the current title in place but marks it as typed, so a template
            // chosen later does not replace it.
            item->SetFlags(COMPOSED_TITLE_TYPED, ITEM_AUTO_TITLE | COMPOSED_TITLE_TYPED);
            List()->m_bModified = 1;
            UpdateControls();
        }
    });
}

void CPropForwardMail::UpdateControls()
{
    CPropComposed::UpdateControls();
    const CItem* item = Item();
    // The item's flag decides here, not the check box, so the flag must be stored before this
    // runs. An automatic title cannot be edited until the box is unticked.
    m_pTitle->setReadOnly(item != nullptr && (item->m_dwFlags & ITEM_AUTO_TITLE));
    m_pTemplate->setEnabled(item == nullptr || (item->m_dwFlags & FORWARD_TEXT_FIXED) == 0);
}

// The reply style is ignored, as a forward title has no such variant.
std::string CPropForwardMail::AutoTitle(bool)
{
    m_bAutoTitle = 1;
    if (CItem* item = Item())
        item->SetFlags(ITEM_AUTO_TITLE, ITEM_AUTO_TITLE);
    return ForwardTitleOfForwarded();
}

// ---- A post

CPropWriteMes::CPropWriteMes()
{
    AddAutoTitle();
    AddTitle();
    m_pKind = AddField(IDC_TYPE, "種別(&K):");
    AddMade();
    AddTemplate();
    OnClicked(m_pAutoTitle, [this] {
        CItem* item = Item();
        if (item == nullptr || List() == nullptr)
            return;
        // The title counts as typed whether the box is ticked or not, so later templates leave it
        // alone; only the automatic flag follows the box.
        item->SetFlags(COMPOSED_TITLE_TYPED | (m_bAutoTitle ? ITEM_AUTO_TITLE : 0),
                       COMPOSED_TITLE_TYPED | ITEM_AUTO_TITLE);
        List()->m_bModified = 1;
        if (m_bAutoTitle)
            StoreTitle(ReplyTitleOfAnswered(true, false));
        // UpdateControls takes the read-only state from the check box, so the members are shown
        // first. It also refills the template combo, whose choice the second exchange restores.
        DoDataExchange(false);
        UpdateControls();
        DoDataExchange(false);
    });
}

// A post is a comment when its parent index points to a message within the list. Index 0 and below
// count as no parent.
bool CPropWriteMes::IsComment() const
{
    const CItem* item = Item();
    const CItemArray* list = List();
    return item != nullptr && list != nullptr && item->m_nParent > 0 && item->m_nParent < list->GetCount() &&
           list->GetKind(item->m_nParent) == KIND_MESSAGE;
}

void CPropWriteMes::Load(const PropSelection& sel, CKavDoc& doc)
{
    CPropComposed::Load(sel, doc);
    const CItem& item = *sel.item;
    const bool comment = sel.list != nullptr && item.m_nParent > 0 && item.m_nParent < sel.list->GetCount() &&
                         sel.list->GetKind(item.m_nParent) == KIND_MESSAGE;
    // The stored flag is shown only for comments, because a post that answers nothing has no title
    // to derive.
    m_bAutoTitle = comment && (item.m_dwFlags & ITEM_AUTO_TITLE) != 0;
    // With m_nRef2 of 12 the text names number 12 as the message commented on; 0 or less describes
    // a post that is not a comment.
    m_strKind = item.m_nRef2 > 0 ? std::to_string(item.m_nRef2) + Utf8ToCp932(" へのｺﾒﾝﾄ")
                                 : Utf8ToCp932("ｺﾒﾝﾄでない発言");
}

bool CPropWriteMes::DoDataExchange(bool save)
{
    ExchangeText(m_pKind, m_strKind, save);
    return CPropComposed::DoDataExchange(save);
}

void CPropWriteMes::UpdateControls()
{
    CPropComposed::UpdateControls();
    m_pAutoTitle->setEnabled(IsComment());
    m_pTitle->setReadOnly(m_pAutoTitle->isChecked());
}

std::string CPropWriteMes::AutoTitle(bool reTwo)
{
    CItem* item = Item();
    const CItemArray* list = List();
    std::string title;
    bool on = false;
    if (item != nullptr && list != nullptr && item->m_nParent > 0) {
        int answer = 1;
        char reply[CItemArray::REPLY_TITLE_SIZE];
        answer = list->MakeReplyTitle(reply, item->m_nParent, false, reTwo);
        title = reply;
        // MakeReplyTitle's answer decides whether the title stays automatic: on 0 its text is
        // still used, but the flag is cleared, as it is for a new post without a parent.
        on = answer != 0;
    } else {
        title = Utf8ToCp932("新しいﾒｯｾｰｼﾞ");
    }
    m_bAutoTitle = on;
    if (item)
        item->SetFlags(on ? ITEM_AUTO_TITLE : 0, ITEM_AUTO_TITLE);
    return title;
}

// ---- A binary mail to send

CPropSendBinMail::CPropSendBinMail()
{
    AddTitle();
    AddRecipients("宛先ID(&T):");
    AddMade();
    m_pType = AddCombo(IDC_TYPE, "種別(&Y):", {"ﾊﾞｲﾅﾘ", "NAPLPS"});
    AddFile();
    OnChosen(m_pType, [this] {
        CItem* item = Item();
        if (item == nullptr || List() == nullptr)
            return;
        // The mask covers all type bits together with the NAPLPS bit for mail, so the old type is
        // cleared and just one of the two remains.
        item->SetFlags(m_nType == 0 ? ITEM_BINARY : BINMAIL_NAPLPS, TYPE_FLAGS | BINMAIL_NAPLPS);
        List()->m_bModified = 1;
    });
}

// The combo can report -1 when nothing is chosen, which is stored as type 0.
bool CPropUploadFile::DoDataExchange(bool save)
{
    ExchangeText(m_pSearchKey, m_strSearchKey, save);
    if (save)
        m_nType = std::max(0, m_pType->currentIndex());
    else
        m_pType->setCurrentIndex(m_nType);
    return CPropComposed::DoDataExchange(save);
}

void CPropSendBinMail::Load(const PropSelection& sel, CKavDoc& doc)
{
    CPropComposed::Load(sel, doc);
    // Anything not marked as binary is shown as NAPLPS, the other of the two choices.
    m_nType = (sel.item->m_dwFlags & ITEM_BINARY) ? 0 : 1;
}

bool CPropSendBinMail::DoDataExchange(bool save)
{
    if (save)
        m_nType = std::max(0, m_pType->currentIndex());
    else
        m_pType->setCurrentIndex(m_nType);
    return CPropComposed::DoDataExchange(save);
}

// ---- A file reserved for upload

CPropUploadFile::CPropUploadFile()
{
    AddTitle();
    m_pType = AddCombo(IDC_TYPE, "種別(&Y):", {"ﾃｷｽﾄ", "ﾊﾞｲﾅﾘ", "NAPLPS", "JPEG"});
    m_pSearchKey = AddField(IDC_SEARCH_KEY, "検索ｷｰ(&K):", true);
    AddTemplate();
    AddFile();
    OnChosen(m_pType, [this] {
        CItem* item = Item();
        if (item == nullptr || List() == nullptr)
            return;
        // The order must match the texts of the combo and the numbers given out in Load. The clamp
        // keeps the index within the four entries.
        const uint32_t types[] = {0, ITEM_BINARY, TYPE_NAPLPS, TYPE_JPEG};
        item->SetFlags(types[std::clamp(m_nType, 0, 3)], TYPE_FLAGS);
        List()->m_bModified = 1;
    });
    OnEdited(m_pSearchKey, [this] { StoreText(m_strSearchKey, true); });
}

void CPropUploadFile::Load(const PropSelection& sel, CKavDoc& doc)
{
    CPropComposed::Load(sel, doc);
    const uint32_t flags = sel.item->m_dwFlags;
    // The bits are tested in a fixed order, so with more than one set the earlier wins: binary and
    // JPEG together show as 1. With none set the file is text, 0.
    m_nType = (flags & ITEM_BINARY) ? 1 : (flags & TYPE_NAPLPS) ? 2 : (flags & TYPE_JPEG) ? 3 : 0;
    m_strSearchKey = sel.item->m_strText;
}

// An upload answers nothing, so the title is a fixed text and no flag is set.
std::string CPropUploadFile::AutoTitle(bool)
{
    return Utf8ToCp932("新しいﾌｧｲﾙ");
}

// ---- A message template

CPropTemplate::CPropTemplate()
{
    m_pName = AddField(IDC_COMPOSED_TITLE, "ﾃﾝﾌﾟﾚｰﾄ名(&T):", true, kTitleBytes);
    m_pMessageTitle = AddField(IDC_MESSAGE_TITLE, "ﾒｯｾｰｼﾞの題名(&S):", true);
    m_pInsertLine = AddField(IDC_INSERT_LINE, "本文挿入位置(&I): (行目)", true);
    m_pQuote = AddCheck(IDC_QUOTE, "相手の文章を引用する(&Q)");
    m_pReTwo = AddCheck(IDC_RE_TWO, "「RE^2:」形式の題名で返信(&R)");
    OnEdited(m_pName, [this] {
        if (CItem* item = Item(); item && List()) {
            CopyFieldBounded(item->m_szTitle, kTitleBytes, m_strName);
            EntryEdited();
        }
    });
    OnEdited(m_pMessageTitle, [this] {
        if (CItem* item = Item()) {
            // This is the title that TemplateAt hands out. Left empty, it makes OnTemplateChosen
            // build an automatic title in the style set by the RE^2 check below.
            item->m_strText = m_strMessageTitle;
            Modified();
        }
    });
    OnEdited(m_pInsertLine, [this] {
        bool ok = false;
        // Blanks around the number are accepted, so " 12 " stores 12. Text that is not a number
        // leaves the item's line unchanged and the list unmarked.
        const int line = QString::fromStdString(m_strInsertLine).trimmed().toInt(&ok);
        if (CItem* item = Item(); item && ok) {
            item->m_nRef = line;
            Modified();
        }
    });
    OnClicked(m_pQuote, [this] {
        SetItemFlag(TEMPLATE_QUOTE, m_bQuote);
        Modified();
    });
    OnClicked(m_pReTwo, [this] {
        SetItemFlag(TEMPLATE_RE_TWO, m_bReTwo);
        Modified();
    });
}

void CPropTemplate::Modified()
{
    if (CItemArray* list = List())
        list->m_bModified = 1;
}

// The item's general fields have a meaning of their own here: m_strText is the title for messages
// and m_nRef the line where the text goes in.
void CPropTemplate::Load(const PropSelection& sel, CKavDoc&)
{
    const CItem& t = *sel.item;
    m_strName = t.m_szTitle;
    m_strMessageTitle = t.m_strText;
    m_strInsertLine = std::to_string(t.m_nRef);
    m_bQuote = (t.m_dwFlags & TEMPLATE_QUOTE) != 0;
    m_bReTwo = (t.m_dwFlags & TEMPLATE_RE_TWO) != 0;
}

bool CPropTemplate::DoDataExchange(bool save)
{
    ExchangeText(m_pName, m_strName, save);
    ExchangeText(m_pMessageTitle, m_strMessageTitle, save);
    ExchangeText(m_pInsertLine, m_strInsertLine, save);
    ExchangeCheck(m_pQuote, m_bQuote, save);
    ExchangeCheck(m_pReTwo, m_bReTwo, save);
    return true;
}
