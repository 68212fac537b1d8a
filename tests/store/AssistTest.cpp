// The mail assistant's rules: matching, and the stored form as another reader
// writes it (groups longer and shorter than this reader knows).

#include "ItemTestUtil.h"
#include "store/Assist.h"

#include <gtest/gtest.h>

// An empty subject condition restricts nothing, while the kind mask is tested on its own, so an
// otherwise empty rule still turns away a mail whose kind it does not hold.
TEST(Assist, ReceiveRuleMatch)
{
    struct Case {
        const char* name;
        const char* subject;  // the rule's subject condition
        uint32_t kind;        // the rule's mask
        const char* mailSubject;
        uint32_t mailKind;
        bool match;
    };
    // "news" is found inside "the newsletter" but not in "NEWS today", as the comparison is a
    // substring search that respects case.
    const Case cases[] = {
        {"case counts", "news", ASSIST_KIND_ALL, "NEWS today", ASSIST_KIND_TEXT, false},
        {"substring", "news", ASSIST_KIND_ALL, "the newsletter", ASSIST_KIND_TEXT, true},
        {"no conditions", "", ASSIST_KIND_ALL, "anything", ASSIST_KIND_BINARY, true},
        {"kind outside the mask", "", ASSIST_KIND_TEXT, "anything", ASSIST_KIND_BINARY, false},
    };
    for (const Case& c : cases) {
        CAssist rule;
        rule.m_strSubject = c.subject;
        rule.m_dwKind = c.kind;
        EXPECT_EQ(rule.Match(c.mailSubject, "name", "ABC00001", "", c.mailKind), c.match) << c.name;
    }
    // The ID condition may be shorter than the sender's ID: "ABC" takes "ABC00001" and leaves
    // "XYZ00001".
    CAssist byId;
    byId.m_strID = "ABC";
    EXPECT_TRUE(byId.Match("s", "n", "ABC00001", "", ASSIST_KIND_TEXT));
    EXPECT_FALSE(byId.Match("s", "n", "XYZ00001", "", ASSIST_KIND_TEXT));
}

TEST(Assist, SendRuleMatch)
{
    // An untouched send rule matches nothing, the opposite of a receive rule without conditions.
    CAssistSend any;
    EXPECT_FALSE(any.Match("s", "ABC00001", -1, ASSIST_KIND_TEXT));  // no source, no strings: nothing
    CAssistSend fromReceived;
    // The source must equal the third argument: 0 is taken and 5 is not.
    fromReceived.m_nSource = 0;
    EXPECT_TRUE(fromReceived.Match("s", "ABC00001", 0, ASSIST_KIND_TEXT));
    EXPECT_FALSE(fromReceived.Match("s", "ABC00001", 5, ASSIST_KIND_TEXT));
    CAssistSend bySubject;
    bySubject.m_strSubject = "RE:";
    EXPECT_TRUE(bySubject.Match("RE: x", "", -1, ASSIST_KIND_TEXT));
}

TEST(Assist, StoredForms)
{
    CAssist rule;
    rule.m_strID = "I";
    rule.m_strName = "N";
    rule.m_strSubject = "S";
    rule.m_strReplyTo = "R";
    rule.m_nDestination = 9;
    CArchive out = CArchive::ForStoring();
    rule.Serialize(out);
    RecordBytes want;
    // The second word counts the words after it: 0x830, 9 and 1, of which the kind and the enabled
    // flag are the rule's defaults. The 4 counts the strings.
    want.Words({1, 3, 0x830, 9, 1}).Word(4).Str("I").Str("N").Str("S").Str("R").Word(0);
    EXPECT_EQ(out.Bytes(), want.Bytes());

    // Words beyond the known ones skipped; three strings (no reply-to) read.
    RecordBytes other;
    other.Words({1, 5, 0x10, 4, 0, 66, 67}).Word(3).Str("I").Str("N").Str("S").Word(0);
    CAssist read;
    CArchive in = CArchive::ForLoading(other.Bytes());
    read.Serialize(in);
    // Nothing may remain, or the next record in the archive would be read from the wrong place.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(read.m_dwKind, 0x10u);
    EXPECT_EQ(read.m_nDestination, 4);
    EXPECT_EQ(read.m_bEnabled, 0);
    EXPECT_EQ(read.m_strSubject, "S");
    EXPECT_EQ(read.m_strReplyTo, "");

    // A send rule of three words keeps the source "any"; extra strings skipped.
    RecordBytes send;
    // The three counted words end before the source, and "more" is one string beyond the two a
    // send rule keeps.
    send.Words({1, 3, 0x20, 2, 1}).Word(3).Str("ABC").Str("sub").Str("more").Word(0);
    CAssistSend s;
    CArchive sin = CArchive::ForLoading(send.Bytes());
    s.Serialize(sin);
    EXPECT_EQ(sin.Remaining(), 0u);
    EXPECT_EQ(s.m_nSource, -1);
    EXPECT_EQ(s.m_strRecipient, "ABC");
    EXPECT_EQ(s.m_strSubject, "sub");
    CArchive sout = CArchive::ForStoring();
    s.Serialize(sout);
    RecordBytes sendWant;
    // Storing writes this reader's own form: the source appears as a fourth word, -1, and "more"
    // is gone.
    sendWant.Words({1, 4, 0x20, 2, 1, -1}).Word(2).Str("ABC").Str("sub").Word(0);
    EXPECT_EQ(sout.Bytes(), sendWant.Bytes());
}
