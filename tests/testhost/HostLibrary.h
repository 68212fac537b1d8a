#pragma once
// The library side of the test host's forums: the library list shown on
// entering the library folder ("LIB"), and in a library its file list ("DIR",
// "SCA DT:", or "SEA LIB:" from the folder, with "more>"), a file's description
// and its download by B-Plus ("DOW"), the upload of a new file ("UPL ...
// PROT:BPL") and the owner's publish, close, delete and rename.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CHostSession;
struct HostMenu;

struct HostFile {
    int number = 1;
    std::string id = "KAV00009";
    std::string date = "26/12/20";  // YY/MM/DD; empty: none ("  /  /  ")
    char type = 'B';                // T text, J JPEG, N NAPLPS, other binary
    std::string title = "データ";  // UTF-8
    int refs = 0;
    bool registered = true;  // '*' in the list; false: held back by the owner
    std::string data = "file bytes\r\n";  // the bytes a download sends
    std::vector<std::string> description = {"説明です。"};  // UTF-8 lines
};

struct HostLibrary {
    int number = 1;
    std::string name = "ソフト";  // UTF-8, as listed
    bool listed = true;           // false: missing from the library list
    std::vector<HostFile> files;  // in the order the file list prints them
};

struct HostLibraryStyle {
    int filesPerPage = 0;       // >0: "more>" after that many file lines
    bool refuseKeys = false;    // an upload's search keys are asked for twice
    bool noticeOnList = false;  // the file list answers with a "◆" notice
    std::string password;       // the owner commands ask for it when not empty
    uint32_t downloadBitsPerSecond = 0;  // a download's pace (10 bits a byte); 0 unpaced
};

// What the members did to the host's libraries, kept across sessions (a second
// patrol sees the first one's uploads and changes).
struct HostUpload {
    std::string place;  // "forum/library"
    std::string type;
    std::string title;  // Shift-JIS, as sent
    std::string keys;
    std::vector<std::string> description;  // Shift-JIS lines
    std::string fileName;                  // as the client named it
    std::string data;                      // what the B-Plus upload brought
    bool complete = false;
};

struct HostLibraryState {
    std::mutex mutex;
    std::vector<HostUpload> uploads;
    // "forum/library/file" -> "open", "closed", "deleted" or "title:<Shift-JIS>".
    std::vector<std::pair<std::string, std::string>> changes;
};

// The library list header and lines as the host shows them (Shift-JIS), ending
// without a line end (the prompt follows).
std::string LibraryListText(const std::vector<HostLibrary>& libraries);

// Where the session stands: the forum's libraries and the one it is in.
struct HostLibraryAccess {
    std::function<const std::vector<HostLibrary>*(CHostSession&)> libraries;
    std::function<std::string(CHostSession&)> place;  // the forum's code
};

// The folder's "SEA LIB:" command.
void AddLibraryFolderCommands(HostMenu& folder, const HostLibraryAccess& access, const HostLibraryStyle& style);
// The library's commands; returns the menus of their dialogues, to be added too.
std::vector<HostMenu> AddLibraryCommands(HostMenu& library, const HostLibraryAccess& access,
                                         const HostLibraryStyle& style, std::shared_ptr<HostLibraryState> state);
