#pragma once
// The mail phase of a full patrol: with the mail folders' lists held, the mail
// places of the tree in index order (the received-mail folder listed when the
// banner says so, every received-mail and mail folder read as reserved, the mail
// send record fetched and its cancels carried out), then the mail sort.

class CAutoPatrol;
struct ItemCursor;

class CMailPhase {
public:
    explicit CMailPhase(CAutoPatrol& engine) : m_engine(engine) {}

    // newMail: the banner reported mail; unreadMail: it reported new unread mail.
    void Run(ItemCursor& cursor, bool newMail, bool unreadMail);

private:
    CAutoPatrol& m_engine;
};
