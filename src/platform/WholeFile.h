#pragma once
// The one way whole files are saved: the bytes go to a temporary file in the
// target's folder, every byte is written (short writes and interruptions go
// on), the file is synced, then renamed over the target and the folder synced,
// so that a crash or a full disk at any point leaves either the old file or the
// new one, never a cut one. A failed save removes its temporary file; one that
// a killed process left behind carries TEMP_FILE_MARK in its name and is
// removed by RemoveLeftoverTempFiles.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

// Between the target's name and the six random characters of a temporary file.
inline constexpr std::string_view TEMP_FILE_MARK = ".~tmp";

struct WholeFileOptions {
    mode_t mode = 0600;  // of the new file
    // Runs once the new content is complete and on the disk, just before it
    // takes the target's place (the backups of a document rotate here).
    std::function<void()> beforeRename;
    // The target must not exist yet: the new file is linked into place, and a
    // target made meanwhile by another process makes the save fail (EEXIST).
    bool noReplace = false;
};

// true when the target holds the bytes. errno tells a failure's cause.
bool WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes, const WholeFileOptions& options = {});
bool WriteWholeFile(const std::string& path, std::string_view bytes, const WholeFileOptions& options = {});

// The same for content made part by part, so that a long file is never held
// whole: the producer hands each part to the sink in order and answers whether
// the content is complete (false, or a part the sink refused, fails the save).
using WholeFileSink = std::function<bool(const uint8_t* data, size_t n)>;
using WholeFileProducer = std::function<bool(const WholeFileSink& sink)>;
bool WriteWholeFileFrom(const std::string& path, const WholeFileProducer& produce, const WholeFileOptions& options = {});

// Writes every byte to an open descriptor; false on an error other than EINTR.
bool WriteAllBytes(int fd, const void* data, size_t size);

// Removes the temporary files that interrupted saves left in the folder: all of
// them when prefix is empty, else those of the file named prefix. The number
// removed.
int RemoveLeftoverTempFiles(const std::string& folder, std::string_view prefix = {});
