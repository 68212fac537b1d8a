// The main window's side of the address book window: it makes the one window,
// hands it senders, and carries out the mails the book starts.

#include "shell/MainFrame.h"

#include "shell/AddrbookFrame.h"
#include "shell/PropertiesWindow.h"
#include "shell/SplitterFrame.h"
#include "store/KavDoc.h"

CAddrbookFrame* CMainFrame::ShowAddressBook()
{
    CKavDoc* doc = GetDocument();
    if (doc == nullptr)
        return nullptr;
    if (m_pAddrbook == nullptr) {
        m_pAddrbook = new CAddrbookFrame(*doc, this, *GetQueue());
        m_pAddrbook->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_pAddrbook->show();
    m_pAddrbook->raise();
    m_pAddrbook->activateWindow();
    return m_pAddrbook;
}

CAddrbookFrame* CMainFrame::GetAddressBook() const
{
    return m_pAddrbook;
}

void CMainFrame::CloseAddressBook()
{
    // The window goes with its document: it shows that document's book.
    delete m_pAddrbook.data();
}

void CMainFrame::AddSender(const std::string& name, const std::string& address)
{
    if (m_pAddrbook != nullptr)
        m_pAddrbook->AddSender(name, address);
}

bool CMainFrame::InsertAddressToProperties(const std::string& names)
{
    return m_pProperties->InsertAddress(names);
}

void CMainFrame::NewMailTo(const std::string& recipients)
{
    CKavDoc* doc = GetDocument();
    if (doc == nullptr)
        return;
    // Going to the sent mail makes (or brings up) the browser window.
    doc->ShowPlace(PLACE_SENT_MAIL, -1, false);
    for (CMyChildFrame* frame : CMyChildFrame::FramesOf(doc))
        if (auto* browser = dynamic_cast<CSplitterFrame*>(frame); browser != nullptr && browser == GetActiveChild()) {
            browser->InsertReservation(true, false, recipients);
            return;
        }
}
