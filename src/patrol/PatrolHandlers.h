#pragma once
// The main window's handlers for the connect step's requests and for the end of
// the patrol thread: each hands the message to the document's operation.

class CMainFrameRelay;

// Every handler of the patrol, the telnet line's among them.
void SetPatrolHandlers(CMainFrameRelay& relay);
// The telnet line's: its requests (resolve, connect, reconnect, clean-up) and the
// notices of its look-ups and its socket.
void SetTelnetHandlers(CMainFrameRelay& relay);
