#pragma once
// The main window's side of the requests and notices of the connection and the
// patrol: a receiver on the UI thread's queue that hands each message to the
// current document and answers with its result (0 when no document is open).
// The shell's main frame forwards these messages to it (or is built on it); it
// holds no window of its own.
//
// Notices that worker threads post name places by their unique id, never by a
// pointer: the place may be gone by the time the notice is handled, and then the
// notice is dropped (see PatrolNotices.h for the senders).

#include "framework/Wnd.h"
#include "patrol/CommRequestTable.h"

#include <cstdint>
#include <functional>
#include <map>

class CKavDoc;
class CMessageQueue;

class CMainFrameRelay : public CWnd {
public:
    explicit CMainFrameRelay(CMessageQueue& queue);

    // The handler of a request code whose document operation belongs to another
    // part of the program (dialling, telnet, the store's patrol services); until
    // one is set the request answers 0. A handler set for a built-in code
    // replaces it.
    using CommHandler = std::function<LRESULT(CKavDoc& doc, LPARAM arg)>;
    void SetCommHandler(int nCode, CommHandler handler);
    // The same, typed by the request's row of the table: the handler is called
    // with the argument as the sender packed it.
    template <int N, class F>
    void SetComm(F handler)
    {
        SetCommHandler(N, [handler = std::move(handler)](CKavDoc& doc, LPARAM arg) -> LRESULT {
            return handler(doc, ReadComm<N>(CommArgument{arg}));
        });
    }
    // The handler of a message whose document side belongs to another part (the
    // mail sort, the patrol step, the transfer, telephony and socket notices);
    // until one is set the message answers 0. It replaces a built-in handling;
    // an empty handler takes the message off the relay.
    using MessageHandler = std::function<LRESULT(CKavDoc& doc, WPARAM wParam, LPARAM lParam)>;
    void SetMessageHandler(uint32_t message, MessageHandler handler);
    // The message has a handler here (a built-in one or one set): the one list
    // of what a main window built around the relay passes on to it.
    bool Handles(uint32_t message) const;
    // What ID_PATROL_END does with the document (the patrol's end and join).
    void SetPatrolEndHandler(std::function<void(CKavDoc& doc)> handler);

    // The document the messages go to: the application's current one.
    static CKavDoc* CurrentDoc();

protected:
    LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetBuiltInHandlers();
    LRESULT OnComm(CKavDoc& doc, int nCode, LPARAM arg);

    std::map<int, CommHandler> m_commHandlers;
    std::map<uint32_t, MessageHandler> m_messageHandlers;
    std::function<void(CKavDoc& doc)> m_patrolEnd;
};
