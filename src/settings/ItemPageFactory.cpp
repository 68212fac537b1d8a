/*
 * Turns a PropPage value into a new page object of the matching class, so that code choosing a
 * page needs to know only the enumeration and CItemPage. The page comes back default-constructed:
 * its form may be built, but it has been given no item, and its members are filled only when Load
 * is called with a selection. Nothing is cached or shared here, so two calls with the same value
 * give two independent pages. The includes are needed because creating a page takes its complete
 * class.
 */
#include "settings/ItemPageFactory.h"

#include "settings/PropAdminPages.h"
#include "settings/PropComposedPages.h"
#include "settings/PropDataPages.h"
#include "settings/PropEntryPages.h"
#include "settings/PropFolderPages.h"
#include "settings/PropPlacePages.h"
#include "settings/PropReservePages.h"
#include "settings/PropSpecialPages.h"

// The caller receives a page made with new and without a parent widget, and has to hand it to an
// owner or delete it. Each case pairs an enumerator with the class of the same name behind CProp,
// so PropPage::ForumMes gives CPropForumMes. A class added here must derive from CItemPage, have a
// constructor callable without arguments and implement Load, or its line does not compile.
CItemPage* MakeItemPage(PropPage page)
{
    switch (page) {
    // None is a page of its own, not the absence of one; only the default branch gives null.
    case PropPage::None: return new CPropNone;
    case PropPage::Mes: return new CPropMes;
    case PropPage::Folder: return new CPropFolder;
    case PropPage::Forum: return new CPropForum;
    case PropPage::ForumMes: return new CPropForumMes;
    case PropPage::ForumLib: return new CPropForumLib;
    case PropPage::File: return new CPropFile;
    case PropPage::HP: return new CPropHP;
    case PropPage::MailRead: return new CPropMailRead;
    case PropPage::MailWrite: return new CPropMailWrite;
    case PropPage::ForumAnn: return new CPropForumAnn;
    case PropPage::ForumBbs: return new CPropForumBbs;
    case PropPage::ForumMesMain: return new CPropForumMesMain;
    case PropPage::ForumLibMain: return new CPropForumLibMain;
    case PropPage::FolderSub: return new CPropFolderSub;
    case PropPage::Sent: return new CPropSent;
    case PropPage::Root: return new CPropRoot;
    case PropPage::Term: return new CPropTerm;
    case PropPage::EventLog: return new CPropEventLog;
    case PropPage::MailReceived: return new CPropMailReceived;
    case PropPage::PlaceTemplate: return new CPropPlaceTemplate;
    case PropPage::MailFuzai: return new CPropMailFuzai;
    case PropPage::PlaceBill3M: return new CPropPlaceBill3M;
    case PropPage::PlaceAnNew: return new CPropPlaceAnNew;
    case PropPage::BinMailSent: return new CPropBinMailSent;
    case PropPage::HpSep: return new CPropHpSep;
    case PropPage::FavorRoot: return new CPropFavorRoot;
    case PropPage::Shortcut: return new CPropShortcut;
    case PropPage::SubjectShortcut: return new CPropSubjectShortcut;
    case PropPage::MailFolder: return new CPropMailFolder;
    case PropPage::MailSDL: return new CPropMailSDL;
    case PropPage::SubjectSDL: return new CPropSubjectSDL;
    case PropPage::PlaceClipMain: return new CPropPlaceClipMain;
    case PropPage::PlaceClip: return new CPropPlaceClip;
    case PropPage::PlaceBbs: return new CPropPlaceBbs;
    case PropPage::UnknownPlace: return new CPropUnknownPlace;
    case PropPage::SpecialMail: return new CPropSpecialMail;
    case PropPage::Trash: return new CPropTrash;
    case PropPage::Guest: return new CPropGuest;
    case PropPage::InfoFolder: return new CPropInfoFolder;
    case PropPage::Attr: return new CPropAttr;
    case PropPage::ReservePlace: return new CPropReservePlace;
    case PropPage::ReserveSub: return new CPropReserveSub;
    case PropPage::ReserveForumMes: return new CPropReserveForumMes;
    case PropPage::Delete: return new CPropDelete;
    case PropPage::Write: return new CPropWrite;
    case PropPage::ForwardMail: return new CPropForwardMail;
    case PropPage::WriteMes: return new CPropWriteMes;
    case PropPage::SendBinMail: return new CPropSendBinMail;
    case PropPage::UploadFile: return new CPropUploadFile;
    case PropPage::Template: return new CPropTemplate;
    case PropPage::TemplateMes: return new CPropTemplateMes;
    case PropPage::WriteEnclosure: return new CPropWriteEnclosure;
    case PropPage::ReadEnclosure: return new CPropReadEnclosure;
    case PropPage::FileDown: return new CPropFileDown;
    case PropPage::MailReceivedDetail: return new CPropMailReceivedDetail;
    case PropPage::Advanced: return new CPropAdvanced;
    case PropPage::Status: return new CPropStatus;
    case PropPage::WriteBbs: return new CPropWriteBbs;
    case PropPage::PlaceSom: return new CPropPlaceSom;
    case PropPage::PatioSetup: return new CPropPatioSetup;
    case PropPage::Accept: return new CPropAccept;
    case PropPage::AcceptAssist: return new CPropAcceptAssist;
    case PropPage::Reject: return new CPropReject;
    // Catches values without a case, so callers must test for null before using the page. An
    // enumerator added to PropPage but forgotten here still compiles and shows up only at run
    // time, as a null page.
    default: return nullptr;
    }
}
