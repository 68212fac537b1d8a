#pragma once
// How the patrol gets from where it stands on the host to the place a procedure
// works at: forum entry with the membership application and the short-name
// check, patio entry with its password and agreement, the moves inside a forum,
// the mail area, the service places, and the stored GO paths of explored places.
// Every place procedure reaches its place through GoToPlace.
//
// Results: 0 arrived; a negative status word when the patrol ends; NAV_UNREACHABLE
// when the host's answer shows that the place cannot be reached (the status word
// stays 0, the caller reports it and the patrol goes on with the next place).

#include <cstdint>
#include <string>

class CAutoPatrol;
class CItem;
struct ItemCursor;

inline constexpr int NAV_UNREACHABLE = -20;
inline constexpr int NAV_NAME_CHANGED = -22;  // inside the forum entry only

class CNavigation {
public:
    explicit CNavigation(CAutoPatrol& engine) : m_engine(engine) {}
    CNavigation(const CNavigation&) = delete;
    CNavigation& operator=(const CNavigation&) = delete;

    // The target cursor was resolved by the document (item and handle). The texts
    // the menu waits captured on the way are left in capture when one is given.
    int GoToPlace(ItemCursor& target, std::string* capture = nullptr);
    int EnterForum(ItemCursor& target, ItemCursor& forum);
    int GoForum(ItemCursor& target, ItemCursor& forum, bool checkName, std::string* newName);
    // What the patrol sets in a forum it has entered: "SEND OFF" once, no paging
    // and, where the forum shows its menu, no menu lines. 0, a status, or
    // NAV_UNREACHABLE.
    int ForumTerminalSettings(CItem* forum);
    // Follows the place's stored GO path ("/"-separated tokens); -1 for none.
    int ParseGoTarget(CItem* place, std::string* capture);
    // The menu-prompt waits shared with the exploration and the boards: every
    // string is a prompt, the pager prompts are answered with an empty line.
    int WaitMenuPrompt(std::string* capture, bool capturing);
    int WaitMenuPromptEx(std::string* capture, bool capturing);
    // "OPT": the handle of the forum (choice "3", prompt "\nFORUM>") or patio
    // (choice "1", prompt "\n＞"); clears the place's pending flag.
    void ChangeHandle(CItem* place, const char* handle, const char* choice, const char* finalPrompt);

    bool m_bSendOffDone = false;   // "SEND OFF" goes out at the first forum only
    int m_nLibReenter = 0;         // set by the library procedures: enter anew
    bool m_bLibMenuDone = false;   // the library procedures worked at "LIB>"
    bool m_bApplicants = false;    // the last forum or patio entry showed applicants
    bool m_bQuitters = false;      // the last forum entry showed members who left
    bool m_bNoPatioOpening = false;  // the patio's opening text is not stored
    bool m_bReadOnlyRoom = false;    // the room entered last by "MES" said it is read-only

private:
    struct Step;
    int GoForumLevel(ItemCursor& target, Step& step);
    int GoPatioLevel(ItemCursor& target, Step& step);
    int GoPlaceLevel(ItemCursor& target, Step& step, std::string* capture);
    int GoRoom(ItemCursor& target, Step& step);
    int GoLibrary(ItemCursor& target, Step& step);
    int GoMail(int32_t kind);
    int GoWeeklyNotices();
    void MimeStep();
    int Unreachable(uint32_t textId, const char* arg);
    int WaitMenu(const char* const* strings, int count, const int* answered, int answeredCount,
                 std::string* capture, bool capturing);
    bool ForumTitleLine(std::string& cap, int r, std::string& line) const;

    CAutoPatrol& m_engine;
};
