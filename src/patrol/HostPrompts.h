#pragma once
// Host texts that several procedures wait for, as the Shift-JIS bytes the host
// sends. The readable form is beside each one. "\x81" "F" is split so that the
// F is not read as a further hex digit.

inline constexpr const char HOST_PROMPT_COLON[] = "\n\x81" "F";  // "\n："
inline constexpr const char HOST_PROMPT_GT[] = "\n\x81\x84";  // "\n＞"
inline constexpr const char HOST_FULLWIDTH_GT[] = "\x81\x84";  // "＞"
inline constexpr const char HOST_FULLWIDTH_COLON[] = "\x81" "F";  // "："
inline constexpr const char HOST_PROMPT_LIB[] = "\nLIB>";
inline constexpr const char HOST_PROMPT_MAIL[] = "\nMAIL>";
inline constexpr const char HOST_PROMPT_FORUM[] = "\nFORUM>";
inline constexpr const char HOST_PROMPT_FORUM_LINE[] = "\r\nFORUM>";
inline constexpr const char HOST_PROMPT_GT_LINE[] = "\r\n\x81\x84";  // "\r\n＞"
inline constexpr const char HOST_PROMPT_MORE[] = "\r\nmore>";
// "◆": the host's notices and error answers are lines "◆…◆".
inline constexpr const char HOST_NOTICE_MARK[] = "\x81\x9F";
inline constexpr const char HOST_NOTICE_LINE[] = "\n\x81\x9F";  // "\n◆"
// The room prompts erase their line with a blank and a backspace first.
inline constexpr const char HOST_ROOM_ERASE[] = " \x08";
inline constexpr const char HOST_PROMPT_PATIO_P[] = "PATIO(P)>";
inline constexpr const char HOST_PROMPT_PATIO_N[] = "PATIO(N)>";
inline constexpr const char HOST_PROMPT_CCS_P[] = "CCS(P)>";
inline constexpr const char HOST_PROMPT_CCS_N[] = "CCS(N)>";
// "3:入会手続き\r\n＞"
inline constexpr const char HOST_PROMPT_JOIN_MENU[] = "3:\x93\xFC\x89\xEF\x8E\xE8\x91\xB1\x82\xAB\r\n\x81\x84";
// "\r\n続き (改行で表示　E:終了)"
inline constexpr const char HOST_TEXT_CONTINUED[] =
    "\r\n\x91\xB1\x82\xAB (\x89\xFC\x8Ds\x82\xC5\x95\\\x8E\xA6\x81@E:\x8FI\x97\xB9)";
// "パスワード\r\n："
inline constexpr const char HOST_PROMPT_JOIN_PASSWORD[] = "\x83p\x83X\x83\x8F\x81[\x83h\r\n\x81" "F";
// "同意しますか (1: 同意する  2: しない)\r\n："
inline constexpr const char HOST_PROMPT_JOIN_AGREE[] =
    "\x93\xAF\x88\xD3\x82\xB5\x82\xDC\x82\xB7\x82\xA9 (1: \x93\xAF\x88\xD3\x82\xB7\x82\xE9  2: "
    "\x82\xB5\x82\xC8\x82\xA2)\r\n\x81" "F";
