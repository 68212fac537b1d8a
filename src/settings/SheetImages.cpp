/*
 * Turns the numbers the program keeps for places, entries, reservation marks and overlays into
 * theme icons. Place kinds are looked up by value in one table and entry pictures by position in
 * another, while reservation icons build their name from the number. Numbers outside the known
 * ones still give an icon: a generic place, a mark within the range, or the base icon without an
 * overlay. Nothing is kept between calls.
 */
#include "settings/SheetImages.h"

#include <QString>
#include <iterator>

#include "framework/qt/ThemeIcon.h"
#include "store/ItemKinds.h"

namespace {

struct KindPicture {
    int32_t kind;
    const char* name;
};

// Searched from the top by kind, so the order is free as long as each kind appears once. Kinds may
// share a picture, as the conference and patio rooms do.
constexpr KindPicture kPlaceKinds[] = {
    {KIND_ROOT, "velumin-place-service"},
    {KIND_FOLDER, "velumin-place-folder"},
    {KIND_FORUM, "velumin-place-forum"},
    {KIND_FAVORITES, "velumin-place-favorites"},
    {KIND_SHORTCUT, "velumin-place"},
    {KIND_TRASH, "velumin-place-trash"},
    {KIND_HOME_PARTY, "velumin-place-home-party"},
    {KIND_PATIO, "velumin-place-patio"},
    {KIND_CONFERENCE_FOLDER, "velumin-place-conference-folder"},
    {KIND_LIBRARY_FOLDER, "velumin-place-library-folder"},
    {KIND_ANNOUNCEMENTS, "velumin-place-announcements"},
    {KIND_FORUM_BOARD, "velumin-place-board"},
    {KIND_CONFERENCE_ROOM, "velumin-place-conference-room"},
    {KIND_LIBRARY, "velumin-place-library"},
    {KIND_PATIO_ROOM, "velumin-place-conference-room"},
    {KIND_RECEIVED_MAIL_FOLDER, "velumin-place-received-mail"},
    {KIND_SENT_MAIL_FOLDER, "velumin-place-sent-mail"},
    {KIND_TEMPLATE_FOLDER, "velumin-place-templates"},
    {KIND_BILLING, "velumin-place-billing"},
    {KIND_WEEKLY_NOTICES, "velumin-place-weekly-notices"},
    {KIND_MAIL_FOLDER, "velumin-place-mail-folder"},
    {KIND_MAIL_SEND_RECORD, "velumin-place-mail-send-record"},
    {KIND_CLIPPING, "velumin-place-clipping"},
    {KIND_CLIPPING_FOLDER, "velumin-place-clipping-folder"},
    {KIND_PLAIN_PLACE, "velumin-place"},
    {KIND_BOARD, "velumin-place-board"},
    {KIND_UNKNOWN_PLACE, "velumin-place-unknown"},
    {KIND_MAIL_TO_ID, "velumin-place-mail-to-id"},
    {KIND_OWNER_LIST, "velumin-place-owner-list"},
    {KIND_OWNER_MESSAGE, "velumin-place-owner-message"},
    {KIND_MAINTENANCE, "velumin-place-maintenance"},
};

// By picture number; the pairs of a thread are closed, then open.
constexpr const char* kItemImages[] = {
    "velumin-entry-header", "velumin-entry-header-open",          // 0, 1
    "velumin-entry-thread", "velumin-entry-thread-open",          // 2, 3
    "velumin-entry-read",                                         // 4
    "velumin-entry-thread-unread", "velumin-entry-thread-unread-open",  // 5, 6
    "velumin-entry-unread",                                       // 7
    "velumin-entry-thread-old", "velumin-entry-thread-old-open",  // 8, 9
    "velumin-entry-old",                                          // 10
    "velumin-entry-sent",                                         // 11
    "velumin-entry-to-send",                                      // 12
    "velumin-entry-binary-mail",                                  // 13
    "velumin-entry-binary-mail", "velumin-entry-binary-mail",     // 14, 15
    "velumin-entry-template",                                     // 16
    "velumin-overlay-unread", "velumin-overlay-new",              // 17, 18: the overlays
    "velumin-overlay-marked", "velumin-overlay-new",              // 19, 20
    "velumin-entry-shortcut",                                     // 21
    "velumin-entry-status-waiting", "velumin-entry-status-done",  // 22, 23
    "velumin-entry-status-fixed",                                 // 24
    "velumin-entry-thread-attached", "velumin-entry-thread-attached",  // 25, 26
    "velumin-entry-read-attached",                                // 27
    "velumin-entry-thread-attached", "velumin-entry-thread-attached",  // 28, 29
    "velumin-entry-unread-attached",                              // 30
    "velumin-entry-sent-attached",                                // 31
    "velumin-entry-to-send-file",                                 // 32
    "velumin-entry-binary-thread", "velumin-entry-binary-thread", // 33, 34
    "velumin-entry-binary-mail",                                  // 35
    "velumin-entry-sent-alt", "velumin-entry-sent-alt-attached",  // 36, 37
    "velumin-entry-binary-mail-alt",                              // 38
};

// Matches CRsrvPropDlg::ICONS, the number of icons the definition dialog has; the theme names run
// from velumin-reserve-0 to velumin-reserve-12.
constexpr int kReserveMarks = 13;

const char* PlaceKindName(int32_t kind)
{
    for (const KindPicture& k : kPlaceKinds)
        if (k.kind == kind)
            return k.name;
    // A kind without an entry gets the same picture as a plain place, so a new kind shows up even
    // before it is added to the table.
    return "velumin-place";
}

bool OpensAsFolder(int32_t kind)
{
    return kind == KIND_FOLDER;
}

}  // namespace

QIcon PlaceKindIcon(int32_t kind)
{
    return ThemeIcon(PlaceKindName(kind));
}

QIcon PlaceKindIcon(int32_t kind, bool expanded)
{
    // Only KIND_FOLDER has an open picture; other kinds look the same expanded or not.
    if (expanded && OpensAsFolder(kind))
        return ThemeIcon("velumin-place-folder-open");
    return PlaceKindIcon(kind);
}

QIcon ItemImageIcon(int index)
{
    // The table's length sets the bound, so added pictures are accepted without a change here.
    // With 39 names, 0 to 38 are valid, and -1 or 39 gives the generic place. The cast keeps the
    // comparison signed.
    if (index < 0 || index >= static_cast<int>(std::size(kItemImages)))
        return ThemeIcon("velumin-place");
    return ThemeIcon(kItemImages[index]);
}

QIcon ReserveDefinitionIcon(int32_t icon)
{
    // Negative values, such as the dialog's initial -1, become mark 0 before the remainder is
    // taken; in C++ -1 % 13 is -1, which would name no mark. Larger values wrap around: 12 stays
    // 12, 13 becomes 0 and 15 becomes 2.
    const int32_t mark = icon < 0 ? 0 : icon % kReserveMarks;
    return ThemeIcon(QStringLiteral("velumin-reserve-%1").arg(mark));
}

QIcon TemplateIcon()
{
    // A position in kItemImages, so inserting a name before it there would change this icon.
    return ItemImageIcon(16);
}

// Overlay numbers here are not those of ItemOverlayIcon: 2 is the shortcut mark for a place but
// the new mark for an entry. Numbers without a case, 0 among them, return the base icon unchanged.
QIcon PlaceOverlayIcon(const QIcon& base, int overlay)
{
    switch (overlay) {
    case 1: return WithOverlay(base, QStringLiteral("velumin-overlay-unread"));
    case 2: return WithOverlay(base, QStringLiteral("velumin-overlay-shortcut"));
    default: return base;
    }
}

QIcon ItemOverlayIcon(const QIcon& base, int overlay)
{
    switch (overlay) {
    case 1: return WithOverlay(base, QStringLiteral("velumin-overlay-unread"));
    case 2: return WithOverlay(base, QStringLiteral("velumin-overlay-new"));
    case 3: return WithOverlay(base, QStringLiteral("velumin-overlay-marked"));
    // Combines cases 2 and 1: the new mark is applied first, and the unread mark goes onto the
    // icon that already carries it.
    case 4: return WithOverlay(WithOverlay(base, QStringLiteral("velumin-overlay-new")),
                               QStringLiteral("velumin-overlay-unread"));
    default: return base;
    }
}
