#pragma once
// The host's own texts, written readably in UTF-8; the host converts them to
// Shift-JIS (Utf8ToCp932) before they go on the line. The ones the client matches
// are quoted exactly; the rest (greetings, menu lines) are this host's own wording.

namespace HostTexts {

// --- Entry before the service: the telnet gate and the packet network's front ---
inline constexpr const char* kGateGreeting = "\r\nKAVEX SERVE telnet gateway\r\n";
inline constexpr const char* kGatePrompt = "\r\n>";  // the client waits for ">"
inline constexpr const char* kServiceCommand = "SVC";
inline constexpr const char* kNetConnectionPrompt = "\r\nConnection: ";  // client waits for "n: "
inline constexpr const char* kNetService = "KAVEX";
inline constexpr const char* kNetPasswordPrompt = "\r\nPassword: ";  // client waits for "d: "
inline constexpr const char* kUnknownGateCommand = "\r\n?";

// --- Service login ---
// The client waits for "n-ID  --->" (or "r-ID  --->") and then for "d --->".
inline constexpr const char* kUserIdPrompt = "\r\nLogin-ID  --->";
inline constexpr const char* kPasswordPrompt = "\r\nPassword --->";
inline constexpr const char* kPasswordError = " Password ERROR";
inline constexpr const char* kDoubleLogin = "◆二重ログインです◆";
inline constexpr const char* kServiceBusy = "現在、サービスは大変混雑しています。後ほどのご利用をお願いします。";

// --- Banner ---
inline constexpr const char* kWelcome = "ようこそKAVEX SERVEへ";
inline constexpr const char* kCopyright = "Copyright (C) KAVEX SERVE";
inline constexpr const char* kAllRightsReserved = " All Rights Reserved";  // compared as the whole line
inline constexpr const char* kLastLogout = "前回LOG OUT";  // 11 bytes, the time from byte 12 on
inline constexpr const char* kMailArrived = "通届いています";
inline constexpr const char* kMailUnread = "通届いています（未読分";
inline constexpr const char* kTopSuffix = "   TOP";  // last 6 bytes of the main menu's title line
inline constexpr const char* kTopTitle = "ＫＡＶＥＸ　ＳＥＲＶＥ　メインメニュー";
inline constexpr const char* kTopMenuLines =
    " 1:メール        2:フォーラム      3:パティオ\r\n"
    " 4:掲示板        5:お知らせ        6:会員サービス\r\n";

// --- Main menu ---
inline constexpr const char* kMainPrompt = "\r\n＞";  // the client waits for "\n＞"
inline constexpr const char* kBadCommand = "\r\nコマンドが正しくありません";
inline constexpr const char* kBadParameter = "\r\nパラメータが正しくありません";

// --- Logout ---
inline constexpr const char* kLogoutCommand = "BYE";
inline constexpr const char* kLogoutLine = "\r\n        LOG OUT －－－ ";  // then the time and "\r\n"
inline constexpr const char* kThanks = "ご利用誠にありがとうございました。";

// --- Modem result words ---
inline constexpr const char* kModemOk = "OK";
inline constexpr const char* kModemConnect = "CONNECT 9600";
inline constexpr const char* kModemNoCarrier = "NO CARRIER";

}  // namespace HostTexts
