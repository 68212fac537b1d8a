#pragma once
// A member's document on real files with a forum room of three entries (a
// message with a comment and a second message), for the trash and the
// auto-delete tests, and the views of the tree and the lists they compare.

#include "KavDocTestUtil.h"

#include "store/ItemKinds.h"
#include "store/StoreDocument.h"

#include <algorithm>
#include <functional>

class TrashFixture : public ScratchDocFixture {
protected:
    void SetUp() override
    {
        ScratchDocFixture::SetUp();
        m_doc->SetListFileStore(nullptr);  // real files: bodies are cut and appended on disk
        SetStoreDocument(m_doc.get());
        m_doc->SetUpNewMember();
        m_doc->m_bConfirmTrash = false;
        CItemArray& tree = Tree();
        m_trash = m_doc->GetTrashIndex();
        m_forum = m_doc->InsertItem(PLACE_FORUMS, "FABC", Sjis("写真フォーラム").c_str(), KIND_FORUM, "", 0);
        const int32_t folder = tree.FindChildByKind(m_forum, KIND_CONFERENCE_FOLDER);
        m_room = tree.InsertItem(folder, 3, 0, "FABC", Sjis("会議室３").c_str(), KIND_CONFERENCE_ROOM, 0);
        tree.SetPath(m_room, "FABC/MES/3");
        CItemArray* list = Load(m_room);
        m_message = AddEntry(*list, 0, 1, 0, "最初の発言", "こんにちは。\r\n");
        AddEntry(*list, m_message, 2, 1, "コメント", "#1 へのコメント\r\n");
        AddEntry(*list, 0, 3, 0, "二番目", "二番目の本文\r\n");
        m_doc->ReleaseContents(list);
    }
    void TearDown() override
    {
        SetStoreDocument(nullptr);
        ScratchDocFixture::TearDown();
    }

    CItemArray& Tree() { return *m_doc->GetPlaceTree(); }
    CItemArray* Load(int32_t place) { return m_doc->LoadContents2(m_doc->GetItem(place)); }

    int32_t AddEntry(CItemArray& list, int32_t parent, int32_t number, int32_t answers, const char* title,
                     const char* body, int32_t kind = KIND_MESSAGE)
    {
        const std::string text = Sjis(body);
        EXPECT_EQ(list.OpenDataFile(0), 0);
        const int64_t offset = list.GetDataPosition();
        list.WriteData(text.data(), text.size());
        list.CloseDataFile();
        const int32_t i = list.InsertItemEx(parent, number, static_cast<int32_t>(offset), "", Sjis(title).c_str(),
                                            kind, 0, 0, "ABC00001", "", 0, 0);
        list.GetItem(i)->m_nLength = static_cast<int32_t>(text.size());
        list.SetRef2(i, answers);
        list.m_bModified = 1;
        return i;
    }

    // Every list of the tree and the tree itself pass the store's checks.
    void ExpectConsistent()
    {
        EXPECT_EQ(Tree().CheckPlaceTree(), 0);
        for (int32_t p = 0; p < Tree().GetCount(); ++p) {
            if (!m_doc->ContentsFileExists(p))
                continue;
            CItemArray* list = m_doc->LoadContentsByIndex(p, false);
            ASSERT_NE(list, nullptr) << p;
            EXPECT_EQ(list->CheckList(), 0) << Tree().GetTitle(p);
            m_doc->ReleaseContents(list);
        }
    }

    // Title and body of each entry, depth first in number order (as the subject
    // tree shows them), the depth as leading dots.
    std::vector<std::string> Entries(int32_t place)
    {
        std::vector<std::string> out;
        CItemArray* list = m_doc->LoadContentsByIndex(place, false);
        if (list == nullptr)
            return out;
        std::function<void(int32_t, int)> walk = [&](int32_t parent, int depth) {
            std::vector<int32_t> children;
            for (int32_t c = list->GetFirstChild(parent); c >= 0; c = list->GetNextSibling(c))
                children.push_back(c);
            std::sort(children.begin(), children.end(),
                      [&](int32_t a, int32_t b) { return list->GetNumber(a) < list->GetNumber(b); });
            for (const int32_t c : children) {
                out.push_back(std::string(static_cast<size_t>(depth), '.') + Cp932ToUtf8(list->GetTitle(c)) + "|" +
                              Cp932ToUtf8(list->ReadBody(c)));
                walk(c, depth + 1);
            }
        };
        walk(0, 0);
        m_doc->ReleaseContents(list);
        return out;
    }

    // The titles from the trash down to the place's copy.
    std::vector<std::string> TrashPath(int32_t copy)
    {
        std::vector<std::string> path;
        for (int32_t p = copy; p >= 0 && p != m_trash; p = Tree().GetParent(p))
            path.insert(path.begin(), Cp932ToUtf8(Tree().GetTitle(p)));
        return path;
    }

    int32_t CopyOf(int32_t place) { return Tree().FindTrashCopy(*Tree().GetItem(place)); }
    int32_t CopyOfPath(const std::string& path)
    {
        for (int32_t i = 0; i < Tree().GetCount(); ++i)
            if ((Tree().GetFlags(i) & ITEM_IN_TRASH) != 0 && Tree().GetPathName(i) == path)
                return i;
        return -1;
    }

    bool TrashEntry(int32_t place, int32_t entry)
    {
        CItemArray* list = m_doc->LoadContentsByIndex(place, false);
        const bool ok = m_doc->DeleteItems(list, entry, SELECT_ONE, APPLY_TRASH, -1, false, false);
        m_doc->ReleaseContents(list);
        return ok;
    }

    int32_t m_trash = -1, m_forum = -1, m_room = -1, m_message = -1;
};
