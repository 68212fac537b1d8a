#pragma once
// What the patrol does at one kind of place. Each procedure is a class of its
// own with its own state, handed the patrol's engine for every place it runs at;
// the patrol reaches it through the dispatch table (PlaceProcedures.h), never by
// a member of its own.

class CAutoPatrol;
struct ItemCursor;

class IPlaceProcedure {
public:
    virtual ~IPlaceProcedure() = default;

    // The cursor's place. The engine's status word tells the outcome: a procedure
    // returns at once when it is set and leaves the cursor on the place it was
    // given.
    virtual void Run(CAutoPatrol& patrol, ItemCursor& cursor) = 0;
};
