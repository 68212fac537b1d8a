#pragma once
// The clipping service (kind 16): the host's folder list kept in the clipping
// folders below the service when the service is due, then each folder that is
// due with something new, or reserved: its title list into the folder's list,
// and the texts reserved for reading, after which the host asks whether to
// delete what was read.

#include "patrol/PlaceProcedure.h"

#include <cstdint>
#include <string>

class CAutoPatrol;
struct ItemCursor;

// A clipping folder's flag: the articles just read are deleted on the host.
inline constexpr uint32_t CLIP_DELETE_READ = 0x80000000;

class CClippingProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;

    // True when the list was read to its final prompt.
    bool ListClippingFolders(CAutoPatrol& patrol, ItemCursor& service);
    void ListClippingTitles(CAutoPatrol& patrol, ItemCursor& folder, bool readAll, ItemCursor& service);
    void ReadClippingArticles(CAutoPatrol& patrol, ItemCursor& folder, bool deleteRead, ItemCursor& service);

    // A line of the folder list as captured (from the byte after its leading
    // blank or asterisk): false for a line without a folder number.
    static bool ParseFolderLine(const std::string& line, int32_t& number, std::string& name, int32_t& count);

private:
    void RecordFolder(CAutoPatrol& patrol, ItemCursor& service, int32_t number, const std::string& name,
                      int32_t count);
};
