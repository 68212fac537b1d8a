#pragma once
// The UI thread's side of uploading a reserved post or mail: the composed text
// goes to the host line by line as its display lines, then each attached file
// uuencoded after an empty line, while the same lines are appended to the body
// file of the place that keeps the sent copy. The patrol drives it with
// KAV_COMM_OPENBODYFILE, KAV_COMM_OPENSENDTEXT, KAV_COMM_SENDNEXTLINE and
// KAV_COMM_RESERVEDSENT; only one upload runs at a time (one patrol runs).
//
// It lives with the patrol rather than in the document because it locks the
// compose document of the mail text layer while it sends, which the store
// below that layer does not know.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class CComDoc;
class CItem;
class CKavDoc;
struct ItemCursor;

class CSendText {
public:
    // The length of the place's body file before the copy; 0 when it could not
    // be opened (logged) or is empty. The file stays open for the copy.
    int32_t OpenBodyFile(CKavDoc& doc, CItem* place);
    // 1 when the entry's composed text is ready to send, 0 when it has none.
    int32_t OpenSendText(CKavDoc& doc, const ItemCursor& cursor);
    // The bytes this step added to the copy; 0 when everything was sent.
    int32_t SendNextLine(CKavDoc& doc);
    // The views drop the reservation; its composed text goes.
    void OnReservedSent(CKavDoc& doc, const ItemCursor& cursor);

private:
    int32_t Send(CKavDoc& doc, const std::string& line, const char* copyEnd);
    int32_t StartAttachment(CKavDoc& doc, size_t which);
    int32_t Finish();

    std::ofstream m_copy;               // the body file of the place keeping the copy
    CComDoc* m_pText = nullptr;         // the composed text being sent
    int32_t m_nNextLine = 0;
    int32_t m_nAttachment = -1;         // -1 while the text's lines go; then attachments started
    std::vector<std::string> m_names;   // the entry's attached files
    std::string m_strPending;           // the rest of the current attachment's encoded text
};

// The one upload of the process (UI thread only).
CSendText& GetSendText();
