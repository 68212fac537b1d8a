#pragma once
// The import of captured host logs as the store needs it: the mail-text layer,
// built on top of the store, installs its importer at start-up. Without one (and
// in tests that install none) nothing can be imported.

#include <cstdint>
#include <string>

class CKavDoc;

class ILogImporter {
public:
    virtual ~ILogImporter() = default;
    // Reads the captured log at path and stores the messages it finds into the
    // list of the place at that place-tree index; true when the file was read to
    // its end.
    virtual bool ImportLogPlace(CKavDoc& doc, const std::string& path, int32_t place) = 0;
};

// Not owned; null for none.
void SetLogImporter(ILogImporter* importer);
ILogImporter* GetLogImporter();
