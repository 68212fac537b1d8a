#pragma once
// The files that an entry names in its attached-file-names text.

#include <string>

class CKavDoc;
struct AttachmentRecord;

// Moves the attached file from oldPath to newPath, asking and telling the
// member what stands in the way (a file that is gone, a name that is taken);
// true when the entry is to take the new path.
bool RenameAttachedFile(const std::string& oldPath, const std::string& newPath);

// A mail's attachment record decoded to a copy in the private temporary
// folder and opened there with its program.
void OpenAttachment(const AttachmentRecord& record);
// The save dialog (starting in the member's last save folder) and the record
// decoded to the chosen file; message 1148 when it cannot be decoded.
void SaveAttachmentAs(const AttachmentRecord& record, CKavDoc& doc);
