#pragma once
// The HTML export of a place: a small framed site (frameset, welcome page,
// style sheet, contents nested as the subject tree shows the messages, one
// page per message with its links). The subject tree's order is computed where
// the tree lives (the UI thread) and handed in; this code only formats and
// writes, so it runs on a worker.

#include <cstdint>
#include <string>
#include <vector>

class CItemArray;
class CWnd;
class CEvent;

// One message of the export, in the order the pages are written.
struct HtmlExportPage {
    int32_t index = 0;  // in the list
    int32_t level = 1;  // its ancestors in the list; a top-level message has 1
    int32_t steps = 0;  // tree nodes passed up to and including this one
};

struct HtmlExportRequest {
    CItemArray* list = nullptr;
    std::string placeTitle;
    int32_t placeKind = 0;
    std::string baseName;  // the file name without extension
    std::string folder;
    bool markedOnly = false;
    bool withComments = false;
    std::string contentTarget = "_top";  // "HtmlContentTarget"
    bool showNumber = true;              // "HtmlShowNumber"
    // The subject tree fully expanded, in its order (root left out).
    std::vector<int32_t> treeOrder;
};

// Rooms name their pages by message number, other places by list index.
bool IsHtmlRoomMode(int32_t placeKind);

// Reads "HtmlContentTarget" and "HtmlShowNumber" from the member's section.
void ReadHtmlExportProfile(const std::string& userId, HtmlExportRequest& request);

// The messages the export writes: those of the tree order with text, in rooms
// with a number, and with marked-only the marked ones (or, with comments, those
// below a marked one).
std::vector<HtmlExportPage> MakeHtmlExportPages(const HtmlExportRequest& request);

// The name the base name gives: its last path component, so that every file
// stays inside the chosen folder.
std::string SafeHtmlBaseName(const std::string& name);

// Writes the site; true when every file was written. Progress goes to the
// window as WM_KAV_WORKPROGRESS (0, percent); the cancel event is polled.
bool ExportPlaceToHtml(const HtmlExportRequest& request, CWnd* progress, CEvent* cancel);
