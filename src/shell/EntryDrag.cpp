/*
 * Carries a dragged mail entry through Qt's mime data as three decimal numbers, and decides which
 * places may take it. MakeEntryMime writes the text, ReadEntryMime turns it back into the same
 * structure or rejects it whole, and AcceptsEntryDrop checks the result against the document's
 * tree.
 */
#include "shell/EntryDrag.h"

#include <QMimeData>

#include "store/ItemKinds.h"
#include "store/KavDoc.h"

int MailClassOf(int32_t entryKind)
{
    if (entryKind == KIND_RECEIVED_MAIL)
        return 1;
    if (entryKind == KIND_SENT_MAIL || entryKind == KIND_SENT_MAIL_2 || entryKind == KIND_FORWARDED_BINARY_MAIL)
        return 2;
    return 0;
}

QMimeData* MakeEntryMime(const EntryDragData& data)
{
    auto* mime = new QMimeData;
    // Place 5, entry 70, class 1 is written as "5 70 1"; ReadEntryMime relies on this order and on
    // the single spaces.
    mime->setData(kEntryMime, QByteArray::number(data.m_nPlace) + ' ' + QByteArray::number(data.m_nEntryUid) + ' ' +
                                  QByteArray::number(data.m_nMailClass));
    return mime;
}

std::optional<EntryDragData> ReadEntryMime(const QMimeData& mime)
{
    if (!mime.hasFormat(kEntryMime))
        return std::nullopt;
    const QList<QByteArray> parts = mime.data(kEntryMime).split(' ');
    if (parts.size() != 3)
        return std::nullopt;
    // One flag per field, since a failed conversion yields 0, which would pass for a real number:
    // "5 x 1" is refused, not read as entry 0.
    bool ok[3] = {};
    EntryDragData data{parts[0].toInt(&ok[0]), parts[1].toUInt(&ok[1]), parts[2].toInt(&ok[2])};
    if (!ok[0] || !ok[1] || !ok[2])
        return std::nullopt;
    return data;
}

bool AcceptsEntryDrop(const CKavDoc& doc, const EntryDragData& data, int32_t target)
{
    if (target <= 0 || target == data.m_nPlace || doc.GetItem(target) == nullptr)
        return false;
    const int32_t kind = doc.GetItemKind(target);
    if (kind == KIND_TRASH)
        return true;
    // The trash itself was accepted above; this refuses the folders lying inside it.
    if (doc.IsInTrash(target))
        return false;
    switch (data.m_nMailClass) {
    case 1:
        return kind == KIND_RECEIVED_MAIL_FOLDER || kind == KIND_MAIL_FOLDER;
    case 2:
        return kind == KIND_RECEIVED_MAIL_FOLDER || kind == KIND_MAIL_FOLDER || kind == KIND_SENT_MAIL_FOLDER;
    default:
        return false;
    }
}
