#pragma once
// The document's receive path as the program runs it: every block the line
// receives goes through the receive conversion (telnet commands out, the
// terminal's screen lines, the raw log) before the engine sees its text. The
// document makes it once, on the UI thread, when its windows are set up.

#include "patrol/RawLog.h"
#include "patrol/ReceiveConversion.h"

class CKavDoc;

class CReceivePath {
public:
    explicit CReceivePath(CKavDoc& doc);
    CReceivePath(const CReceivePath&) = delete;
    CReceivePath& operator=(const CReceivePath&) = delete;

    CRawLog m_rawLog;
    CReceiveConversion m_conversion;
};

// Makes the document's receive path and points the line's hooks at it; a second
// call does nothing.
CReceivePath& InstallReceivePath(CKavDoc& doc);
