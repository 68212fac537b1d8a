#pragma once
// The dispatch table of the place walk: every place kind the patrol visits with
// the procedure that visits it, and the procedures of one run.

#include "patrol/PlaceProcedure.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>

using PlaceProcedureFactory = std::unique_ptr<IPlaceProcedure> (*)();

// The factory of a procedure class: one address per class, so that a procedure
// reached through two kinds, or by its type, is one object within a run.
template <class T>
std::unique_ptr<IPlaceProcedure> MakePlaceProcedure()
{
    return std::make_unique<T>();
}

struct PlaceProcedureEntry {
    int32_t kind;
    PlaceProcedureFactory make;
};

// The one table the place walk dispatches through. A kind without an entry is
// not a place the patrol visits.
std::span<const PlaceProcedureEntry> GetPlaceProcedureTable();
// The entry of the kind, or nullptr.
const PlaceProcedureEntry* FindPlaceProcedureEntry(int32_t kind);

// The procedures of one patrol run, each made when first needed and dropped
// with the run: a procedure's state lasts for the places of one run only.
class CPlaceProcedures {
public:
    // The procedure of the place kind, or nullptr for a kind the patrol does not
    // visit.
    IPlaceProcedure* Find(int32_t kind);
    // The run's procedure of class T, the same object the table reaches: for the
    // steps that run outside the place walk (at login, the deferred patios).
    template <class T>
    T& Get()
    {
        return static_cast<T&>(Make(&MakePlaceProcedure<T>));
    }

private:
    IPlaceProcedure& Make(PlaceProcedureFactory make);

    std::map<PlaceProcedureFactory, std::unique_ptr<IPlaceProcedure>> m_made;
};
