#pragma once
// What a service link in a message names: a place of the tree and, where the
// link goes on past the place, a message number in it. The tree may not hold
// every room the link names: the reading then stops at the nearest place
// found above it and says that it did.

#include <cstdint>
#include <optional>
#include <string>

class CItemArray;

struct ServiceLinkTarget {
    int32_t place = -1;    // -1: the link names no known place
    int32_t number = 0;    // the message number, 0 when none is named
    bool partial = false;  // a sub-place or room named was not found
};

// The path is the link without its scheme, in upper case.
ServiceLinkTarget ResolveServiceLink(const CItemArray& tree, const std::string& path);

// The link cut before the first part of a forum it names ("/MES", "/LIB",
// "/ANN", "/BUL", "/SYM", tried in that order); empty when it has none.
std::string CutServiceLinkAtArea(const std::string& path);

// The room (conference or patio conference; library in library mode) of that
// number in the forum or patio around a place; -1 when there is none.
int32_t FindRoomAround(const CItemArray& tree, int32_t place, int32_t number, bool library);

// The places whose entries can be reserved by number before the list holds
// them: conferences, libraries and patio conferences.
bool TakesReservationsByNumber(int32_t kind);

// A library reference as written in a message ("DL#3-12", "LIB#12"): the
// library number (0 when only a file is named) and the file number.
struct LibraryReference {
    int32_t library = 0;
    int32_t file = 0;
    bool operator==(const LibraryReference&) const = default;
};
std::optional<LibraryReference> ParseLibraryReference(const std::string& text);
