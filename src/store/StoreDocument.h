#pragma once
// What the store asks of the open document. The document class itself is built on
// top of the store; until it exists, and in tests, anything that implements this
// interface can stand in for it. The store reaches it only through
// GetStoreDocument(), which is null while no document is open.

#include <cstdint>
#include <string>

class CItem;
class CUpdateHint;

class IStoreDocument {
public:
    virtual ~IStoreDocument() = default;
    // Sets or clears the has-unread state of a place of the place tree.
    virtual void SetPlaceUnread(CItem* place, bool on) = 0;
    // Broadcasts a numbered update hint to the document's views; the hint object
    // stays owned by the caller.
    virtual void UpdateAllViews(int32_t hint, CUpdateHint* pHint) = 0;
    // The number of the current patrol and how many recent patrols count as new.
    virtual int32_t GetPatrolNumber() const = 0;
    virtual int32_t GetRecentPatrolCount() const = 0;

    // The rest have quiet answers so that a stand-in need not care for them.

    // The full name of a place's body file, from the place's code, kind, number and
    // flags; empty when no name can be made (then the body file cannot be opened).
    virtual std::string MakeContentsPath(const char* code, int32_t kind, int32_t number, uint32_t flags) const
    {
        (void)code, (void)kind, (void)number, (void)flags;
        return std::string();
    }
    // An event-log entry: the string-table text of the id with "%1" filled in.
    virtual void AddEventLogFormat(uint32_t textId, const std::string& arg) { (void)textId, (void)arg; }
    // The place-tree index of the place a favorites shortcut leads to, or -1.
    virtual int32_t ResolveShortcut(const CItem* shortcut)
    {
        (void)shortcut;
        return -1;
    }
    // The place and entry indexes of the entry that a message shortcut names; false
    // (and -1, -1) when it is gone. Loads lists through the contents cache, so it is
    // never called with an array lock held.
    virtual bool FindItemByIds(const CItem* shortcut, int32_t* place, int32_t* entry)
    {
        (void)shortcut;
        *place = -1;
        *entry = -1;
        return false;
    }
};

// Set when a document opens and cleared when it closes.
IStoreDocument* GetStoreDocument();
void SetStoreDocument(IStoreDocument* doc);
