/*
 * Gives each GUI test a CKavDoc of its own in a temporary folder, with entries written through the
 * real store, and the means to open browser windows on it. StartDocument has to run first, since
 * it makes the document whose place tree the rest fills. A test class then either takes the ready
 * tree of SetUp or builds its own from StartNewMemberWithForum, and calls FillRoom once m_room is
 * set. Windows come last, from OpenBrowser or through the opener that OpenNewWindowsInto installs.
 * TearDown undoes this in reverse: opener, windows, store pointer, document, folder.
 */
#pragma once
// A member's document with mail, a forum room of messages with comments, a
// patio that keeps its password, a folder and the trash, filled through the
// store, and a browser window over it.

#include <QMdiArea>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cstdlib>

#include "GuiTestSupport.h"
#include "framework/TestUiServices.h"
#include "framework/qt/TextView.h"
#include "mailtext/ComDoc.h"
#include "platform/Codepage.h"
#include "shell/BrowserDefaults.h"
#include "shell/MessageAttributes.h"
#include "shell/MsgView.h"
#include "shell/PlaceView.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/StoreDocument.h"

class BrowserFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartDocument();
        CItemArray& tree = *m_doc->GetPlaceTree();
        tree.InsertItem(-1, 0, 0, "TOP", "KAVEX SERVE", KIND_ROOT, 0);
        m_mail = tree.InsertItem(0, 0, 0, "~M000001", Sjis("受信メール").c_str(), KIND_MAIL_FOLDER, 0);
        m_forum = m_doc->InsertItem(0, "FABC", Sjis("写真フォーラム").c_str(), KIND_FORUM, "", 0);
        m_room = tree.InsertItem(m_forum, 1, 0, "FABC", Sjis("会議室１").c_str(), KIND_CONFERENCE_ROOM, 0);
        m_patio = m_doc->InsertItem(0, "PAT00001", Sjis("秘密のパティオ").c_str(), KIND_PATIO, "SECRET12", 0);
        m_folder = tree.InsertItem(0, 0, 0, "", Sjis("フォルダ").c_str(), KIND_FOLDER, 0);
        m_trash = tree.InsertItem(0, 0, 0, "", Sjis("ごみ箱").c_str(), KIND_TRASH, 0);
        FillRoom();
        // No browser is opened here, so a derived SetUp can still add places before it calls
        // OpenBrowser.
        m_area.resize(900, 640);
        m_area.show();
    }
    // An empty document in a folder of its own, the store pointing at it.
    void StartDocument()
    {
        // mkdtemp writes the chosen name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char dir[] = "/tmp/velumin-browser-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        SetUserFolderString(m_dir + "/");
        CComDoc::InstallMaker();
        // The defaults are reached through a global accessor; putting fresh ones there keeps one
        // test's window settings from reaching the next.
        GetBrowserDefaults() = BrowserDefaults{};
        m_doc = std::make_unique<CKavDoc>();
        SetStoreDocument(m_doc.get());
    }
    // A new member's places with the forum FABC: its conference folder.
    int32_t StartNewMemberWithForum()
    {
        StartDocument();
        m_doc->SetUpNewMember();
        m_forum = m_doc->InsertItem(PLACE_FORUMS, "FABC", Sjis("写真フォーラム").c_str(), KIND_FORUM, "", 0);
        // The conference folder is looked up and not inserted here: it has to be there already
        // once the forum is inserted into a new member's tree.
        return m_doc->GetPlaceTree()->FindChildByKind(m_forum, KIND_CONFERENCE_FOLDER);
    }
    // From now on the member wants new browser windows: they open in the area
    // and are kept in the list, in the order opened.
    void OpenNewWindowsInto(std::vector<CSplitterFrame*>& opened)
    {
        // The opener keeps a reference to the caller's vector, so the vector has to live as long
        // as windows may be opened through it.
        CSplitterFrame::SetBrowserOpener([this, &opened](CKavDoc& doc) {
            auto* frame = new CSplitterFrame(doc);
            m_area.addSubWindow(frame);
            frame->show();
            opened.push_back(frame);
            return frame;
        });
        m_doc->m_bNoNewBrowser = false;
    }
    void TearDown() override
    {
        // The opener goes first because it refers to a vector local to the test body, which is
        // gone by now. The windows are deleted before the document they were built over.
        CSplitterFrame::SetBrowserOpener(nullptr);
        for (CMyChildFrame* frame : CMyChildFrame::FramesOf(m_doc.get()))
            delete frame;
        SetStoreDocument(nullptr);
        m_doc.reset();
        SetUserFolderString({});
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    int32_t AddEntry(CItemArray& list, int32_t parent, int32_t number, const char* title, const char* body,
                     int32_t kind = KIND_MESSAGE)
    {
        const std::string text = Sjis(body);
        EXPECT_EQ(list.OpenDataFile(0), 0);
        // The position is taken before the text is written, because the entry stores where its
        // text begins.
        const int64_t offset = list.GetDataPosition();
        list.WriteDataText(text);
        list.CloseDataFile();
        const int32_t i = list.InsertItemEx(parent, number, static_cast<int32_t>(offset), "ABC00001",
                                            Sjis(title).c_str(), kind, 3, 0, "ABC00001", Sjis("ハンドル").c_str(),
                                            0, 0);
        // The length counts the bytes of the converted Shift JIS text, not of the UTF-8 literal:
        // "本文\r\n" counts 6 and not 8.
        list.GetItem(i)->m_nLength = static_cast<int32_t>(text.size());
        list.SetHasUnread();
        return i;
    }

    void FillRoom()
    {
        CItemArray* list = m_doc->LoadContents2(m_doc->GetItem(m_room));
        ASSERT_NE(list, nullptr);
        m_first = AddEntry(*list, 0, 1, "最初の発言", "こんにちは。\r\n> 引用です\r\nhttp://example.com/ を見て\r\n");
        // Number 2 hangs under m_first while number 3 is at the top level, so the tree order is
        // m_first, m_comment, m_second.
        m_comment = AddEntry(*list, m_first, 2, "コメント", "#1 へのコメント\r\nKAVEX:FABC/MES/1\r\n");
        m_second = AddEntry(*list, 0, 3, "二番目", "ABC12345 さんへ\r\n");
        list->m_bModified = 1;
        ASSERT_TRUE(m_doc->SaveContents(list));
        m_doc->ReleaseContents(list);
    }

    CSplitterFrame* OpenBrowser()
    {
        auto* frame = new CSplitterFrame(*m_doc);
        m_area.addSubWindow(frame);
        frame->show();
        frame->resize(860, 600);
        RunEventsFor(20);
        return frame;
    }

    std::vector<std::string> RootLabels(CSubView& view)
    {
        std::vector<std::string> labels;
        const QModelIndex root = view.model()->index(0, 0);
        // Takes the labels one level below the first top row; deeper rows, such as comments, are
        // not collected.
        for (int r = 0; r < view.model()->rowCount(root); ++r)
            labels.push_back(Utf8ToCp932(view.model()->index(r, 0, root).data().toString().toStdString()));
        return labels;
    }

    // Declared first, so it is built before the document and the area and destroyed after them.
    CTestUiScope m_scope;
    std::string m_dir;
    std::unique_ptr<CKavDoc> m_doc;
    QMdiArea m_area;
    int32_t m_mail = -1, m_forum = -1, m_room = -1, m_patio = -1, m_folder = -1, m_trash = -1;
    int32_t m_first = -1, m_comment = -1, m_second = -1;
};
