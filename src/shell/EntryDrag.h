#pragma once
// An entry dragged from a subject tree: where it comes from and which mail it
// is, and the places of a place tree that take it.

#include <QByteArray>
#include <cstdint>
#include <optional>

class QMimeData;
class CKavDoc;

inline constexpr const char* kEntryMime = "application/x-velumin-entry";

struct EntryDragData {
    int32_t m_nPlace = -1;     // the source place's tree index
    uint32_t m_nEntryUid = 0;  // the entry, by unique id: indexes move under a drag
    int m_nMailClass = 0;      // 0 not mail, 1 received mail, 2 sent or forwarded mail
};

int MailClassOf(int32_t entryKind);
QMimeData* MakeEntryMime(const EntryDragData& data);
std::optional<EntryDragData> ReadEntryMime(const QMimeData& mime);
// The trash takes every entry; received mail goes into received-mail and mail
// folders, sent mail into those and sent-mail folders; nothing else moves.
bool AcceptsEntryDrop(const CKavDoc& doc, const EntryDragData& data, int32_t target);
