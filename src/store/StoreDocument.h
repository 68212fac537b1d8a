#pragma once
// What the store asks of the open document. The document class itself is built on
// top of the store; until it exists, and in tests, anything that implements this
// interface can stand in for it. The store reaches it only through
// GetStoreDocument(), which is null while no document is open.

#include <cstdint>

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
};

// Set when a document opens and cleared when it closes.
IStoreDocument* GetStoreDocument();
void SetStoreDocument(IStoreDocument* doc);
