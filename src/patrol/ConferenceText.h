#pragma once
// The host's conference listings read by byte column: the room and library
// lists of a forum, the title listing of a room and the two head lines of a
// message. Plain functions of the text, so that every layout the host prints can
// be checked without a line.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileTime.h"

// A decimal with its leading blanks skipped, read up to the first other byte
// (0 when there is no digit).
int32_t ReadHostDecimal(std::string_view text);

// One line of a room list or a library list; false for a line that holds no place.
struct ListedPlace {
    int32_t number = 0;
    int32_t count = 0;   // messages, or the total number of files
    int32_t count2 = 0;  // the host's unread count, or the registered files
    FileTime time = 0;
    std::string name;
};
bool ParseRoomListLine(const std::string& line, ListedPlace& out);
bool ParseLibraryListLine(const std::string& line, ListedPlace& out);

// The columns of a title listing, from the header text between "番号" and "題名".
struct TitleColumns {
    size_t title = 3;
    size_t id = 3;
    size_t to = 3;
    size_t co = 3;
};
TitleColumns ReadTitleColumns(const std::string& header);

struct ListedTitle {
    int32_t number = 0;
    std::string id;
    FileTime time = 0;
    int32_t commentOn = 0;
    int32_t comments = 0;
    std::string title;
};
ListedTitle ParseTitleLine(const std::string& line, const TitleColumns& columns);

// A message's first head line in the short or the long form; false for neither.
struct MessageHead {
    bool longForm = false;
    int32_t number = 0;
    std::string id;
    std::string handle;
    std::string title;
};
bool ParseMessageHead(const std::string& line, MessageHead& out);

// The second head line: "(NN)" and the date, the number commented on and the
// number of comments; false when the line is no second head line.
struct MessageHead2 {
    int32_t room = 0;
    FileTime time = 0;
    int32_t commentOn = 0;
    int32_t comments = 0;
};
bool ParseMessageHead2(const std::string& line, MessageHead2& out);

// The line count of a stored message text and whether it holds a whole
// uuencoded file (a begin line and, after it, a line of just "end").
struct MessageTextShape {
    int32_t lines = 2;
    bool uuencoded = false;
};
MessageTextShape MeasureMessageText(std::string_view text);
