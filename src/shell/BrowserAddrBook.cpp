// The browser's "ｱﾄﾞﾚｽ帳に追加": the selected message's sender into the
// address book, which opens for it.

#include "shell/SplitterFrame.h"

#include "framework/AppState.h"
#include "shell/AddrbookFrame.h"
#include "shell/MainFrame.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/TextUtil.h"

namespace {

// The member record the book takes a sender from holds a handle of at most
// 16 bytes and an address of at most 75.
constexpr size_t HANDLE_FIELD = 17;
constexpr size_t ADDRESS_FIELD = 76;

bool IsSenderKind(int32_t kind)
{
    return kind == KIND_MESSAGE || kind == KIND_RECEIVED_MAIL || kind == KIND_SEND_STATUS;
}

}  // namespace

bool CSplitterFrame::CanAddToAddressBook() const
{
    const int32_t selected = SubjectSelection();
    return m_pList != nullptr && selected > 0 && selected < m_pList->GetCount() &&
           IsSenderKind(m_pList->GetKind(selected));
}

void CSplitterFrame::OnAddToAddressBook()
{
    if (!CanAddToAddressBook())
        return;
    const CItem& entry = *m_pList->GetItem(SubjectSelection());
    const std::string name = TrimString(entry.m_szName);
    if (name.empty())
        return;
    // Mail keeps its address line in the text; a message keeps its sender's ID as its code.
    const bool mail = entry.m_nKind == KIND_RECEIVED_MAIL || entry.m_nKind == KIND_SEND_STATUS;
    const std::string address = TrimString(mail ? std::string(entry.m_strText) : std::string(entry.m_szCode));
    if (address.empty())
        return;
    auto* main = dynamic_cast<CMainFrame*>(GetApp().GetMainWnd());
    if (main == nullptr || main->ShowAddressBook() == nullptr)
        return;
    char handle[HANDLE_FIELD];
    char mailAddress[ADDRESS_FIELD];
    SafeStrCopyN(handle, name.c_str(), sizeof handle);
    SafeStrCopyN(mailAddress, address.c_str(), sizeof mailAddress);
    main->AddSender(handle, mailAddress);
}
