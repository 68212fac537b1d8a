// The mail assistant's sort: which rule decides, which mails are offered, and
// what the received-mail place looks like afterwards.

#include "TrashFixture.h"

#include "platform/Codepage.h"
#include "store/Assist.h"

namespace {

// Adds two mail folders to the base fixture's document, as destinations for the rules. Tests
// append rules, put mails into a place, run a sort and compare the titles left in each place.
class MailSortTest : public TrashFixture {
protected:
    void SetUp() override
    {
        TrashFixture::SetUp();
        m_friends = m_doc->NewMailFolder(PLACE_MAIL);
        m_work = m_doc->NewMailFolder(PLACE_MAIL);
        ASSERT_GE(m_friends, 0);
        ASSERT_GE(m_work, 0);
    }

    // Rules name a folder by this number and not by its index in the tree, so the destinations
    // below go through here.
    int32_t Number(int32_t folder) { return Tree().GetRef2(folder); }

    // Appends to the end of the list, so the order of the calls is the order in which rules are
    // asked. Destination 0 is a rule that keeps the mail where it is.
    void AddReceiveRule(const char* subject, int32_t destination, bool enabled = true)
    {
        auto rule = std::make_unique<CAssist>();
        rule->m_strSubject = Sjis(subject);
        rule->m_nDestination = destination;
        rule->m_bEnabled = enabled ? 1 : 0;
        m_doc->GetReceiveRules().push_back(std::move(rule));
    }

    // Puts one mail into a place, with the sender or recipient that the address rules look for.
    void AddMail(int32_t place, int32_t kind, const char* title, int32_t patrol, bool read)
    {
        CItemArray* list = Load(place);
        const int32_t i = AddEntry(*list, 0, 0, 0, title, "本文\r\n", kind);
        CItem& mail = *list->GetItem(i);
        mail.m_strText = "friend@example.com";
        mail.m_nPatrol = patrol;
        mail.m_nNew = 1;
        if (read)
            mail.m_dwFlags |= ITEM_READ;
        // The fields were changed directly on the item, so the list's unread state has to be
        // worked out again, after the read flag is set and before the list is released.
        list->SetHasUnread();
        m_doc->ReleaseContents(list);
    }

    // Entries gives "title|body"; the part before the first bar is the title.
    std::vector<std::string> Titles(int32_t place)
    {
        std::vector<std::string> out;
        for (const std::string& e : Entries(place))
            out.push_back(e.substr(0, e.find('|')));
        return out;
    }

    int32_t m_friends = -1, m_work = -1;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(MailSortTest, FirstEnabledMatchingRuleDecides)
{
    AddReceiveRule("会議", Number(m_work), false);  // disabled: never asked
    AddReceiveRule("友", Number(m_friends));
    AddReceiveRule("友", Number(m_work));        // matches too, but comes later
    AddReceiveRule("保留", 0);                   // matches and keeps the mail
    AddReceiveRule("保留", Number(m_work));
    AddReceiveRule("会議", Number(m_work));
    AddMail(PLACE_RECEIVED_MAIL, KIND_RECEIVED_MAIL, "友から", 1, false);
    AddMail(PLACE_RECEIVED_MAIL, KIND_RECEIVED_MAIL, "保留の件", 1, false);
    AddMail(PLACE_RECEIVED_MAIL, KIND_RECEIVED_MAIL, "会議の件", 1, false);
    AddMail(PLACE_RECEIVED_MAIL, KIND_RECEIVED_MAIL, "友その二", 1, false);
    AddMail(PLACE_RECEIVED_MAIL, KIND_RECEIVED_MAIL, "無関係", 1, false);

    // The third mail passes the disabled rule and is moved by the last one. The second stops at
    // the rule with destination 0, although a later rule would send it to the work folder. The
    // fifth matches nothing and stays too.
    m_doc->SortAllMail(true);

    EXPECT_EQ(Titles(PLACE_RECEIVED_MAIL), (Names{"保留の件", "無関係"}));
    EXPECT_EQ(Titles(m_friends), (Names{"友から", "友その二"}));
    EXPECT_EQ(Titles(m_work), (Names{"会議の件"}));
    // The bodies went along.
    EXPECT_EQ(Entries(m_work), (std::vector<std::string>{"会議の件|本文\r\n"}));
    ExpectConsistent();
}

TEST_F(MailSortTest, OnlyThisPatrolAndUnreadFlag)
{
    AddReceiveRule("", Number(m_friends));  // every mail
    // Patrol 0 marks a mail from an earlier round, and the next one carries the current number.
    // The rule's empty subject matches both, so the patrol alone decides between them.
    AddMail(PLACE_RECEIVED_MAIL, KIND_RECEIVED_MAIL, "前回の未読", 0, false);
    AddMail(PLACE_RECEIVED_MAIL, KIND_RECEIVED_MAIL, "今回", m_doc->GetPatrolNumber(), false);
    // Sets the place's flag by hand, so that the checks below can see it stay and then go.
    m_doc->SetPlaceUnread(m_doc->GetItem(PLACE_RECEIVED_MAIL), true);

    m_doc->SortReceivedMail(true);
    EXPECT_EQ(Titles(PLACE_RECEIVED_MAIL), (Names{"前回の未読"}));
    EXPECT_NE(Tree().GetFlags(PLACE_RECEIVED_MAIL) & PLACE_HAS_UNREAD, 0u);  // one unread mail stays

    // Without the limit to this patrol the older mail goes as well. It arrives second in the
    // folder, and the place loses its unread flag with it.
    m_doc->SortReceivedMail(false);
    EXPECT_TRUE(Titles(PLACE_RECEIVED_MAIL).empty());
    EXPECT_EQ(Tree().GetFlags(PLACE_RECEIVED_MAIL) & PLACE_HAS_UNREAD, 0u);
    EXPECT_EQ(Titles(m_friends), (Names{"今回", "前回の未読"}));
}

TEST_F(MailSortTest, SentMailByKindAndRecipient)
{
    auto rule = std::make_unique<CAssistSend>();
    rule->m_strRecipient = "friend@";
    rule->m_dwKind = ASSIST_KIND_TEXT;
    rule->m_nDestination = Number(m_friends);
    m_doc->GetSendRules().push_back(std::move(rule));
    AddMail(PLACE_SENT_MAIL, KIND_SENT_MAIL, "送った", 1, true);
    AddMail(PLACE_SENT_MAIL, KIND_FORWARDED_BINARY_MAIL, "転送バイナリ", 1, true);  // not a text mail
    AddMail(PLACE_SENT_MAIL, KIND_MAIL_TO_SEND, "未送信", 1, true);                // never sorted

    m_doc->SortAllMail(false);

    EXPECT_EQ(Titles(m_friends), (Names{"送った"}));
    EXPECT_EQ(Titles(PLACE_SENT_MAIL), (Names{"転送バイナリ", "未送信"}));
    ExpectConsistent();
}

TEST_F(MailSortTest, RuleNamingNoFolderMovesNothing)
{
    // No folder has this number. The rule matches, but the mail must stay where it is and not get
    // lost.
    AddReceiveRule("", 999);
    AddMail(PLACE_RECEIVED_MAIL, KIND_RECEIVED_MAIL, "行き先なし", 1, false);
    m_doc->SortAllMail(true);
    EXPECT_EQ(Titles(PLACE_RECEIVED_MAIL), (Names{"行き先なし"}));
}

TEST_F(MailSortTest, RuleDescriptionsNameTheFolderAndTheConditionsInOrder)
{
    Tree().SetTitle(m_friends, Sjis("友人").c_str());
    CAssist receive;
    receive.m_nDestination = Number(m_friends);
    receive.m_strID = "ABC00001";
    receive.m_strSubject = Sjis("会議");
    CAssistSend send;
    send.m_strRecipient = "XYZ00002";
    send.m_nSource = Number(m_work);
    // Built by a lambda that is called at once, so that the rule can be const after its fields are
    // set.
    const CAssist gone = [&] {
        CAssist rule;
        rule.m_nDestination = 9999;  // a folder that no longer exists
        rule.m_strReplyTo = "a@b";
        return rule;
    }();
    CAssistSend fromInbox;
    // Source 0 stands for the received mail and is described by that name. The other rule's source
    // is the work folder, shown with the title it got when it was made, since only the friends
    // folder was renamed.
    fromInbox.m_nSource = 0;
    fromInbox.m_strSubject = "x";
    // Descriptions come out in code page 932 and are turned into UTF-8 to compare with these
    // literals. An unset or unknown destination reads as "変更なし", and a rule without conditions
    // still gets the closing words.
    const struct {
        const char* name;
        std::string text;
        const char* expected;
    } cases[] = {
        {"subject before ID", receive.GetDescription(*m_doc),
         "友人 へ移動 (もし題名に '会議' が含まれてIDに 'ABC00001' が含まれている場合)"},
        {"no such folder", gone.GetDescription(*m_doc), "変更なし (もし返信先に 'a@b' が含まれている場合)"},
        {"source folder", send.GetDescription(*m_doc),
         "変更なし (もし宛先に 'XYZ00002' が含まれて返信/転送元が 新しいﾒｰﾙ ﾌｫﾙﾀﾞ の場合)"},
        {"source inbox", fromInbox.GetDescription(*m_doc), "変更なし (もし題名に 'x' が含まれて返信/転送元が受信ﾒｰﾙの場合)"},
        {"nothing", CAssist().GetDescription(*m_doc), "変更なし (もしいる場合)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp932ToUtf8(c.text), c.expected) << c.name;
}
