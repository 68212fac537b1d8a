#pragma once
// What exploring the host's menus changes in the place tree: places closed to
// the patrol, kinds learnt, titles and paths the host showed, and places found.
// The fields change on the UI thread, which draws them; every change is told
// to the views.

#include <cstdint>
#include <string>

class CAutoPatrol;

class CExploredPlaces {
public:
    explicit CExploredPlaces(CAutoPatrol& engine) : m_engine(engine) {}

    // Not explored again until the member reserves it anew: closed and without
    // its reservation. The text with its argument when textId is not 0.
    void Close(int32_t index, uint32_t textId, const std::string& arg);
    // The kind learnt, without the reservation made for an unknown place, and
    // the text with the place's title (textId not 0); false (and nothing changes) when the
    // place has the kind already.
    bool ChangeKind(int32_t index, int32_t kind, uint32_t textId);
    void ForgetReservation(int32_t index);
    // The title (told with text 28723) or the path, when it differs.
    void Rename(int32_t index, const std::string& title);
    void SetPath(int32_t index, const std::string& path);
    // A new place as the last child of the parent, with the code "~U%06d" of a
    // new number unless one is given; -1 when none could be added.
    int32_t Add(int32_t parent, int32_t kind, int32_t number, const std::string& title, const std::string& path,
                const std::string& code = {});
    // The place becomes a forum with its short name and GO name (its own code
    // when the host showed none) and gets the five standard rooms; the index of
    // the first of them, or -1.
    int32_t MakeForum(int32_t index, const std::string& shortName, const std::string& goName);
    // "~U%06d" of a new number; empty when all are taken.
    std::string NewCode();

private:
    CAutoPatrol& m_engine;
};
