/*
 * Runs tables of addresses through the mail address helpers: telling Internet addresses from user
 * IDs, rewriting gateway prefixes, splitting an address from its display name, and deciding when a
 * mail needs MIME. Texts are in the Japanese double-byte code page, so several rows hold trail
 * bytes that look like '@' or a backslash and must not be taken for them.
 */
#include "store/MailAddress.h"

#include <gtest/gtest.h>

TEST(MailAddress, IsInternetAddress)
{
    struct { const char* text; bool inet; } cases[] = {
        {"taro@example.com", true},
        {"ABC12345", false},                 // a user ID
        {"ABC12345@", true},                 // not exactly an ID any more
        {"CIS>12345@x", false},
        {"PCV>ab@c", false},
        {"NTT>ab@c", false},
        {"no at sign", false},
        {"\x82\x40", false},                 // 0x40 as the trail byte of a double-byte character
        {"\x82\x40@x", true},
        {"", false},
    };
    for (auto c : cases)
        EXPECT_EQ(IsInternetAddress(c.text), c.inet) << c.text;
}

TEST(MailAddress, ConvertMailAddress)
{
    // Test domains for the two gateways: the text after "PCV>" or "CIS>" moves in front of '@' and
    // the domain. "NTT>" has no domain here and stays as it is.
    MailGateways gw;
    gw.m_strPcvDomain = "pcv.test";
    gw.m_strCisDomain = "cis.test";
    struct { const char* in; const char* out; } cases[] = {
        {"", ""},
        {"ABC12345", "ABC12345"},
        {"INET:taro@example.com", "taro@example.com"},
        {"PCV>hanako", "hanako@pcv.test"},
        {"CIS>7000,1", "7000,1@cis.test"},
        {"NTT>x", "NTT>x"},
        {"someone", "someone"},
    };
    for (auto c : cases)
        EXPECT_EQ(ConvertMailAddress(c.in, gw), c.out) << c.in;
}

TEST(MailAddress, SplitMailAddress)
{
    struct { const char* text; const char* address; const char* name; } cases[] = {
        {"Taro Yamada <taro@example.com>", "taro@example.com", "Taro Yamada"},
        {"  <taro@example.com>  ", "taro@example.com", "taro@example.com"},
        {"taro@example.com (Taro Yamada)", "taro@example.com", "Taro Yamada"},
        {" taro@example.com ", "taro@example.com", "taro@example.com"},
        {"Taro <taro@example.com", "Taro <taro@example.com", "Taro <taro@example.com"},
        {"\x93\xFA\x96\x7B\x81\x40<a@b>", "a@b", "\x93\xFA\x96\x7B"},
        {"\"Yamada, \\\"Taro\\\"\" <t@y.jp>", "t@y.jp", "Yamada, \"Taro\""},
        {"\"\x83\x5C\x83\x74\x83\x67\" <s@y.jp>", "s@y.jp", "\x83\x5C\x83\x74\x83\x67"},  // 0x5C of a character
        {"", "", ""},
    };
    for (auto c : cases) {
        // Old contents show that both results are overwritten, even for an empty text.
        std::string address = "stale", name = "stale";
        SplitMailAddress(c.text, address, name);
        EXPECT_EQ(address, c.address) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
    }
}

TEST(MailAddress, IsMimeSendNeeded)
{
    // In these rows mode 1 follows the files, mode 2 the flag, and mode 3 either of them. Mode 4
    // turns the flag round: 0 gives true and 0x11 false. Modes 0, 5 and -1 give false even with
    // files and the flag.
    struct { int mode; bool files; uint32_t flags; bool mime; } cases[] = {
        {0, true, 1, false}, {1, true, 0, true},  {1, false, 1, false}, {2, true, 0, false},
        {2, false, 1, true}, {3, true, 0, true},  {3, false, 1, true},  {3, false, 0, false},
        {4, false, 0, true}, {4, true, 0x11, false}, {5, true, 1, false}, {-1, true, 1, false},
    };
    for (auto c : cases)
        EXPECT_EQ(IsMimeSendNeeded(c.mode, c.files, c.flags), c.mime) << c.mode << " " << c.files << " " << c.flags;
}
