#pragma once
// The import of captured host logs as the store needs it: the mail-text layer,
// built on top of the store, installs its importer at start-up. Without one (and
// in tests that install none) nothing can be imported.

#include <cstddef>
#include <cstdint>
#include <string>

class CKavDoc;
class CWorkerContext;

// The progress of one run of the import over all its files: the bytes read so
// far against the sum of the files' sizes.
struct LogImportProgress {
    int64_t total = 0;  // 0: nothing is reported and nothing can cancel
    int64_t done = 0;
    int lastPercent = -1;
    CWorkerContext* context = nullptr;  // receives the percentage; none for no reports

    // Counts a line read (its line end as two bytes). The cancel is looked at only
    // when the percentage changes, as the report is sent; false when it is set.
    bool CountLine(size_t length);
};

class ILogImporter {
public:
    virtual ~ILogImporter() = default;
    // Reads the captured log at path and stores the messages it finds into the
    // list of the place at that place-tree index; true when the file was read to
    // its end.
    virtual bool ImportLogPlace(CKavDoc& doc, const std::string& path, int32_t place,
                                LogImportProgress& progress) = 0;
};

// Not owned; null for none.
void SetLogImporter(ILogImporter* importer);
ILogImporter* GetLogImporter();
