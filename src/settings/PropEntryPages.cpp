/*
 * Turns a stored item into rows of text and, on two kinds of page, takes edits back. A shown page
 * gives its rows to CPropShown; Load keeps what the page's Show returns and DoDataExchange(false)
 * copies those texts into the fields, so the row order and the order in Show must agree. CPropMes
 * adds the way back: Apply reads the fields, stores them in the item and, when the commented
 * message changed, moves the item and selects it again. CPropLineLimit skips the text rows and
 * works on the document itself, either the terminal ring or the event log.
 */
#include "settings/PropEntryPages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/UiServices.h"
#include "framework/UpdateHint.h"
#include "platform/Codepage.h"
#include "settings/ModelessPropSheet.h"
#include "settings/SheetText.h"
#include "store/DateTime.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"

namespace {

// The same bit as ITEM_TITLE_FIXED, read under this name for the items shown on these pages.
constexpr uint32_t ITEM_DELETED_AT_HOST = ITEM_TITLE_FIXED;
constexpr uint32_t ITEM_NAPLPS = 0x800;
constexpr uint32_t ITEM_MIME_MAIL = 0x800000;
// The rows of the message page.
constexpr size_t kMesTitle = 0, kMesHandle = 3, kMesCommentOf = 4, kMesCount = 5, kMesDate = 6;

// The literals here are UTF-8 while the page texts are Shift-JIS, so a Japanese literal that
// becomes a row text goes through this. Plain ASCII such as "NAPLPS" is the same in both and is
// returned as it is.
std::string S(const char* utf8)
{
    return Utf8ToCp932(utf8);
}

std::string StateText(uint32_t flags)
{
    // Deletion is tested first: an item that is both deleted and on hold shows as deleted.
    if (flags & ITEM_DELETED_AT_HOST)
        return S("削除済み");
    return flags & ITEM_ON_HOLD ? S("保留中") : std::string("-");
}

std::string FileKindText(int32_t kind)
{
    // A library file's kind is a negative item kind; a value outside these four gives the
    // "unknown" text.
    switch (kind) {
    case -10: return S("ﾊﾞｲﾅﾘ");
    case -9: return S("ﾃｷｽﾄ");
    case -8: return "NAPLPS";
    case -7: return "JPEG";
    default: return S("(不明)");
    }
}

// The kind of a mail's body; received mail knows MIME too.
std::string MailKindText(uint32_t flags, bool mime)
{
    // The order decides when several bits are set: binary hides NAPLPS, and NAPLPS hides MIME.
    // With none of them set the body counts as text.
    if (flags & ITEM_BINARY)
        return S("ﾊﾞｲﾅﾘ");
    if (flags & ITEM_NAPLPS)
        return "NAPLPS";
    if (mime && (flags & ITEM_MIME_MAIL))
        return "MIME";
    return S("ﾃｷｽﾄ");
}

bool IsBoardList(const CItemArray* list)
{
    // A null list or a list without an owner counts as not a board.
    const CItem* owner = list ? list->GetOwner() : nullptr;
    return owner != nullptr && (owner->m_nKind == KIND_FORUM_BOARD || owner->m_nKind == KIND_BOARD);
}

}  // namespace

CPropNone::CPropNone()
{
    AddText("ﾌﾟﾛﾊﾟﾃｨはありません");
}

// ---- Pages of shown texts

CPropShown::CPropShown(std::initializer_list<Row> rows)
{
    // A row's position in the list is its index in Field and Texts, which the subclasses use by
    // number.
    for (const Row& row : rows)
        m_fields.push_back(AddField(row.id, row.label));
}

void CPropShown::Load(const PropSelection& sel, CKavDoc&)
{
    m_texts = Show(sel);
    // Keeps one text per field: if Show gives fewer, the remaining rows are blank instead of
    // keeping the previous item's text.
    m_texts.resize(m_fields.size());
}

bool CPropShown::DoDataExchange(bool save)
{
    // Nothing here is edited: the controls only show the texts.
    if (!save)
        for (size_t i = 0; i < m_fields.size() && i < m_texts.size(); ++i)
            ExchangeText(m_fields[i], m_texts[i], false);
    return true;
}

CPropMes::CPropMes()
    : CPropShown({{167, "題名(&S):"},
                  {172, "番号(&N):"},
                  {168, "ID(&I):"},
                  {269, "ﾊﾝﾄﾞﾙ(&H):"},
                  {173, "ｺﾒﾝﾄ元(&P):"},
                  {171, "ｺﾒﾝﾄ数(&C):"},
                  {113, "日時(&T):"},
                  {136, "状態(&U):"}})
{
    // Field 5 is the count row (kMesCount). Its label is kept because Load rewords it for each
    // list; the lookup can give null, hence the test.
    m_pCountLabel = Form()->labelForField(Field(5));
    if (m_pCountLabel)
        SetControlId(m_pCountLabel, IDC_COUNT_LABEL);
}

bool CPropMes::OnInitDialog()
{
    const bool advanced = GetApp().m_bAdvancedMode;
    m_pApply = AddButton(IDC_APPLY, "確定(&F)");
    m_pApply->setVisible(advanced);
    connect(m_pApply, &QPushButton::clicked, this, [this] { Apply(); });
    // The handle, number, ID and state rows stay read-only even in advanced mode. Apply still
    // writes the handle back, from the text that was loaded.
    if (advanced)
        for (size_t row : {kMesTitle, kMesCommentOf, kMesCount, kMesDate})
            Field(row)->setReadOnly(false);
    return CPropShown::OnInitDialog();
}

bool CPropMes::DoDataExchange(bool save)
{
    if (!save)
        return CPropShown::DoDataExchange(false);
    // Reads each field back, read-only ones included, so the whole of Texts then holds what is on
    // screen.
    for (size_t row = 0; row < Texts().size(); ++row)
        Texts()[row] = FromScreen(Field(row)->text());
    return true;
}

void CPropMes::Apply()
{
    CItem* message = Item();
    CItemArray* list = List();
    CKavDoc* doc = Document();
    if (message == nullptr || doc == nullptr)
        return;
    // Taken before the exchange below overwrites Texts, because the old number decides later
    // whether the message has to move.
    const int32_t before = LeadingNumber(Texts()[kMesCommentOf]);
    DoDataExchange(true);
    const std::vector<std::string>& t = Texts();
    const int32_t commentOf = LeadingNumber(t[kMesCommentOf]);
    // A lone "-" is stored as a count of -1, which differs from a count of 0.
    const int32_t count = t[kMesCount] == "-" ? -1 : LeadingNumber(t[kMesCount]);
    if (list == nullptr)
        return;
    // A date that parses to 0 leaves the stored time as it was.
    if (const FileTime time = ParseDate(t[kMesDate], 0); time != 0)
        message->m_ftTime = time;
    message->SetTitle(t[kMesTitle].c_str());
    message->SetName(t[kMesHandle].c_str());
    message->m_nRef = count;
    list->m_bModified = 1;
    // A message can only comment on a lower number: message 12 may name 11, but 12 or 13 is
    // refused. A refusal leaves m_nRef2 and the place in the list alone; the other values are
    // already stored by then.
    if (commentOf >= message->m_nNumber) {
        SheetMessageText(S("ﾒｯｾｰｼﾞの番号とｺﾒﾝﾄ先の番号の関係が正しくありません。"), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    message->m_nRef2 = commentOf;
    // With the same parent the list order stands, so the views are told of this one item only.
    if (commentOf == before) {
        CUpdateHint hint(list->GetOwner(), Index(), 1);
        doc->UpdateAllViews(nullptr, HINT_ITEM_CHANGED, &hint);
        return;
    }
    // The comment moves below the message it now comments on (the header for none).
    int32_t parent = 0;
    // Searches from the end down to index 1. Index 0 is the header and stays the parent when
    // commentOf is 0 or less, or when no entry of kind KIND_MESSAGE has that number.
    for (int32_t i = list->GetCount() - 1; commentOf > 0 && i > 0; --i)
        if (list->GetNumber(i) == commentOf && list->GetKind(i) == KIND_MESSAGE) {
            parent = i;
            break;
        }
    // Indexes change with the move, so the unique ID is what finds the message again afterwards.
    const uint32_t uid = list->GetUniqueID(Index());
    list->MoveItem(parent, Index());
    // The views take the list afresh; a use of it held here keeps it (and the
    // window's hold on it) alive meanwhile.
    CItemArray* held = doc->LoadContents(list->GetOwner(), false);
    CUpdateHint hint(list->GetOwner(), -1, 0);
    doc->UpdateAllViews(nullptr, HINT_LIST_REPLACED, &hint);
    doc->UpdateAllViews(nullptr, HINT_LIST_COUNTS, &hint);
    // The move renumbered the list: the window takes the message at its new place.
    const int32_t moved = list->FindByUniqueID(uid);
    // The cursor is built from the list after the move instead of the earlier message pointer. The
    // browser of the current selection is carried over.
    if (CModelessPropSheet* sheet = Sheet(); sheet != nullptr && moved >= 0) {
        ItemCursor cursor;
        cursor.m_nIndex = moved;
        cursor.m_pItem = list->GetItem(moved);
        cursor.m_pList = list;
        cursor.m_nSelectionKind = SELECTION_ITEM;
        sheet->SetSelection(cursor, Selection()->browser);
    }
    // Gives back the use taken by LoadContents. It comes last because the hints and SetSelection
    // above still work with the list.
    if (held != nullptr)
        doc->ReleaseContents(held);
}

void CPropMes::Load(const PropSelection& sel, CKavDoc& doc)
{
    CPropShown::Load(sel, doc);
    // One page serves boards and other lists, so the label is set at each load: references for a
    // board, comments otherwise.
    if (auto* label = qobject_cast<QLabel*>(m_pCountLabel))
        label->setText(Tr(IsBoardList(sel.list) ? "参照数(&C):" : "ｺﾒﾝﾄ数(&C):"));
}

std::vector<std::string> CPropMes::Show(const PropSelection& sel) const
{
    const CItem& m = *sel.item;
    // The order must match the constructor's rows and the kMes indexes that Apply uses. The item
    // must not be null.
    return {m.m_szTitle,
            NumberText(m.m_nNumber),
            m.m_szCode,
            m.m_szName,
            m.m_nRef2 > 0 ? NumberText(m.m_nRef2) : S("(なし)"),
            CountText(m.m_nRef),
            FormatFileTimeString(FFT_DATE_TIME_SHORT, m.m_ftTime),
            StateText(m.m_dwFlags)};
}

CPropFile::CPropFile()
    : CPropShown({{167, "題名(&S):"},
                  {172, "番号(&N):"},
                  {168, "ID(&I):"},
                  {135, "種別(&Y):"},
                  {189, "参照数(&R):"},
                  {173, "ｻｲｽﾞ(&Z):"},
                  {113, "日時(&T):"},
                  {136, "状態(&U):"}})
{
}

std::vector<std::string> CPropFile::Show(const PropSelection& sel) const
{
    const CItem& f = *sel.item;
    // The reference count comes from m_nRef and the size row from m_nValue.
    return {f.m_szTitle,
            NumberText(f.m_nNumber),
            f.m_szCode,
            FileKindText(f.m_nKind),
            NumberText(f.m_nRef),
            NumberText(f.m_nValue),
            FormatFileTimeString(FFT_DATE, f.m_ftTime),
            StateText(f.m_dwFlags)};
}

CPropMailReceived::CPropMailReceived()
    : CPropShown({{167, "題名(&S):"},
                  {193, "名前(&N):"},
                  {200, "ID(&I):"},
                  {113, "日時(&T):"},
                  {135, "種別(&Y):"},
                  {136, "状態(&U):"}})
{
}

std::vector<std::string> CPropMailReceived::Show(const PropSelection& sel) const
{
    const CItem& m = *sel.item;
    // A mail the host dates at midnight carries no time of its own.
    std::string date = FormatFileTimeString(FFT_DATE_TIME_SHORT, m.m_ftTime);
    const std::string midnight = " 00:00";
    // The leading space keeps 10:00 from matching: a text ending in " 10:00" stays whole, while
    // one ending in " 00:00" loses those six characters. A text that is nothing but the midnight
    // part is kept.
    if (date.size() > midnight.size() && date.compare(date.size() - midnight.size(), midnight.size(), midnight) == 0)
        date.resize(date.size() - midnight.size());
    // The deleted bit wins; otherwise a non-empty m_szID gives "not deleted", and a mail without
    // one shows "-".
    const std::string state = (m.m_dwFlags & ITEM_DELETED_AT_HOST) ? S("削除済み")
                              : m.m_szID[0] != '\0'                 ? S("未削除")
                                                                    : std::string("-");
    return {m.m_szTitle, m.m_szName, m.m_strText, date, MailKindText(m.m_dwFlags, true), state};
}

CPropMailFuzai::CPropMailFuzai() : CPropShown({{113, "日時(&T):"}}) {}

std::vector<std::string> CPropMailFuzai::Show(const PropSelection& sel) const
{
    return {FormatFileTimeString(FFT_DATE_TIME, sel.item->m_ftTime)};
}

CPropSent::CPropSent()
    : CPropShown({{167, "題名(&S):"}, {179, "宛先ID(&T):"}, {178, "差出人名 (&F):"}, {113, "日時(&D):"}})
{
}

std::vector<std::string> CPropSent::Show(const PropSelection& sel) const
{
    const CItem& m = *sel.item;
    // The addressee row is filled from m_strText and the sender row from m_szName.
    return {m.m_szTitle, m.m_strText, m.m_szName, FormatFileTimeString(FFT_DATE_TIME, m.m_ftTime)};
}

CPropBinMailSent::CPropBinMailSent()
    : CPropShown({{167, "題名(&S):"}, {179, "宛先ID(&T):"}, {135, "種別(&Y):"}, {113, "日時(&D):"}, {180, "ﾌｧｲﾙ(&F):"}})
{
}

std::vector<std::string> CPropBinMailSent::Show(const PropSelection& sel) const
{
    const CItem& m = *sel.item;
    // Passing false leaves the MIME bit out, so a mail with only that bit set shows as text.
    return {m.m_szTitle, m.m_strText, MailKindText(m.m_dwFlags, false),
            FormatFileTimeString(FFT_DATE_TIME, m.m_ftTime), m.m_strPath};
}

CPropSubjectSDL::CPropSubjectSDL()
    : CPropShown({{167, "題名(&S):"}, {179, "宛先ID(&T):"}, {269, "名前 (&N):"}, {113, "送信日(&D):"}, {114, "受信日時(&R):"}})
{
}

std::vector<std::string> CPropSubjectSDL::Show(const PropSelection& sel) const
{
    const CItem& m = *sel.item;
    // For a deleted entry the deletion text takes the place of the receipt time, m_ftTime2, in the
    // last row.
    const std::string received = (m.m_dwFlags & ITEM_DELETED_AT_HOST)
                                     ? S("削除済み")
                                     : FormatFileTimeString(FFT_DATE_TIME_SHORT, m.m_ftTime2);
    return {m.m_szTitle, m.m_strText, m.m_szName, FormatFileTimeString(FFT_DATE, m.m_ftTime), received};
}

// ---- The terminal and the event log

CPropLineLimit::CPropLineLimit(int low, int high, bool terminal) : m_bTerminal(terminal)
{
    // Only the terminal page has the check box. On the event log page m_pAllowInput stays null,
    // and DoDataExchange relies on that.
    if (terminal) {
        m_pAllowInput = AddCheck(IDC_ALLOW_INPUT, "自動巡回中の入力を許可する(&W)");
        // The permission takes effect at the click, while the line count waits for the button.
        OnClicked(m_pAllowInput, [this] {
            if (CKavDoc* doc = Document())
                doc->m_bTermInputDuringPatrol = m_bAllowInput;
        });
    }
    // The bounds come from the subclass: 10 to 100000 for the terminal, 10 to 1000 for the event
    // log.
    m_pLines = new CSpinEdit(low, high, this);
    SetControlId(m_pLines, IDC_LINES);
    AddWidgetRow("表示する最大行数(&L):", m_pLines);
    m_pApply = AddButton(IDC_APPLY, "確定(&C)");
    connect(m_pApply, &QPushButton::clicked, this, [this] { Apply(); });
}

void CPropLineLimit::Load(const PropSelection&, CKavDoc& doc)
{
    // Each kind of page reads its limit from the same object that Apply writes it to.
    if (m_bTerminal) {
        m_nLines = doc.m_TermRing.GetLineCount();
        m_bAllowInput = doc.m_bTermInputDuringPatrol;
    } else {
        m_nLines = doc.GetEventLog().GetEventLogLimit();
    }
}

bool CPropLineLimit::DoDataExchange(bool save)
{
    if (m_pAllowInput)
        ExchangeCheck(m_pAllowInput, m_bAllowInput, save);
    return ExchangeInt(m_pLines, m_nLines, save);
}

void CPropLineLimit::Apply()
{
    CKavDoc* doc = Document();
    // Without a document, or when TakeValues returns false, the old limit stays.
    if (doc == nullptr || !TakeValues())
        return;
    if (m_bTerminal)
        doc->m_TermRing.SetTermLines(m_nLines);
    else
        doc->GetEventLog().SetEventLogLimit(m_nLines);
}
