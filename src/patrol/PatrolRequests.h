#pragma once
// How the patrol thread asks the UI thread for work: one synchronous request that
// the main window hands to the document, answered with an integer. The patrol
// never touches the line or a window itself. The main window's message queue
// implements this; tests implement it with a stand-in host.

#include <cstdint>

class CItem;
class CItemArray;

// Request codes (the wParam of the request message).
inline constexpr int KAV_COMM_SENDTEXT = 100;
inline constexpr int KAV_COMM_OPENPORT = 101;
inline constexpr int KAV_COMM_DIALTAPI = 102;
inline constexpr int KAV_COMM_CONNECTTELNET = 103;
inline constexpr int KAV_COMM_NEXTAP = 104;
inline constexpr int KAV_COMM_RESOLVEHOST = 105;
inline constexpr int KAV_COMM_CLEANUPWINSOCK = 106;
inline constexpr int KAV_COMM_HANGUP = 107;
inline constexpr int KAV_COMM_DIALRAS = 108;
inline constexpr int KAV_COMM_RECONNECT = 109;
inline constexpr int KAV_COMM_OPENBODYFILE = 134;
inline constexpr int KAV_COMM_RESERVEDSENT = 135;
inline constexpr int KAV_COMM_REMOVERESERVATION = 138;
inline constexpr int KAV_COMM_OPENSENDTEXT = 139;
inline constexpr int KAV_COMM_SENDNEXTLINE = 140;
inline constexpr int KAV_COMM_CREATERECORD = 142;

class IPatrolRequests {
public:
    virtual ~IPatrolRequests() = default;

    // Sends the request to the main window and waits for its result (0 when no
    // document is open). For KAV_COMM_SENDTEXT, arg is a zero-terminated text
    // that stays valid for the call; the request returns once the text has been
    // handed to the line.
    virtual int Request(int nCode, intptr_t nArg) = 0;

    // KAV_COMM_OPENSENDTEXT: the request carries a fresh cursor naming the entry,
    // its owning list and the place name; building that cursor belongs with the
    // store, so the implementation makes it. TRUE when the text is open.
    virtual int OpenSendText(CItemArray* pList, CItem* pEntry, const char* pszPlaceName) = 0;
};
