#pragma once
// A mail-send place (kind 21): a service menu that sends mail to a fixed ID, as
// a forum's mail to its sysop. Its sent-mail folder below it takes the menu's
// title; exploring makes such a place of an unknown one.

#include <cstdint>
#include <string>

class CAutoPatrol;
struct ItemCursor;

class CMailSendPlace {
public:
    explicit CMailSendPlace(CAutoPatrol& engine) : m_engine(engine) {}

    // Where the capture shows the menu of a mail-send service; npos for none.
    static size_t FindMailSendMenu(const std::string& capture);

    // The place when it is due: reached, and its folder kept in step with the
    // menu; a place whose menu does not show is closed.
    void DoMailSendPlace(ItemCursor& cursor);
    void MakeMailSendPlace(ItemCursor& cursor, const std::string& capture, size_t position);
    // The menu's title line holds the position: the sent-mail folder gets it;
    // the text before it is the place's opening message.
    void UpdateSentMailFolder(ItemCursor& cursor, const std::string& capture, size_t position);

private:
    CAutoPatrol& m_engine;
};
