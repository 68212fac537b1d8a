#pragma once
// What the member does with a received mail's attachment records: their size
// and line count as the lists show them, a decoded copy for a viewer, and a
// decoded save under a name the member chooses.

#include <string>

struct AttachmentRecord;

// The estimated decoded size in KB: the encoded length less the line ends (a
// uuencoded line also loses its count character), three bytes for every four.
int AttachmentSizeKB(const AttachmentRecord& record);
// One line for every CR of the encoded text, and two more.
int AttachmentLineCount(const AttachmentRecord& record);
// A decoded copy in the program's own temporary folder, opened with the shell;
// message 1148 when the record does not decode. The copy's path, or empty.
std::string OpenAttachmentCopy(const AttachmentRecord& record);
// The save dialog proposes the record's name (its folder remembered in
// saveFolder); the record is decoded into the chosen file, message 1148 when
// that fails. False when cancelled or failed.
bool SaveAttachmentAs(const AttachmentRecord& record, std::string& saveFolder);
