#pragma once
// The document's sheets as the store sees them: the store copies what a sheet
// edits into a plain record, asks the shell to run the sheet on it, and copies
// the record back when the member pressed OK. The pages themselves are the
// shell's; a document without a shell (tests, start-up) gets Cancel.

#include "store/Assist.h"
#include "store/Delete.h"
#include "store/Reserve.h"
#include "store/ShellServices.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr int RESERVABLE_KIND_COUNT = 20;
inline constexpr int SHEET_TEMPLATE_SITUATIONS = 14;

// What the definitions sheet edits: copies of the document's records.
struct DefinitionsSheetData {
    int32_t m_nStartPage = 0;   // the page to open at; the sheet leaves its last page here
    int32_t m_nFirstList = -1;  // reservation list shown first (list index), -1 none
    // Reservation page: a copy of each reservable kind's definitions, in list order.
    std::array<CReserveArray, RESERVABLE_KIND_COUNT> m_reserve;
    // Default-template page: the number of entries of the template list (1 when
    // there is none), and per situation the chosen index in that list and the flag.
    int32_t m_nTemplateCount = 1;
    std::vector<std::string> m_templateTitles;  // the list's entries 1 upwards
    std::array<int32_t, SHEET_TEMPLATE_SITUATIONS> m_nTemplateIndex{};
    std::array<int32_t, SHEET_TEMPLATE_SITUATIONS> m_bTemplateShowProps{};
    // Keyboard page.
    std::vector<AccelEntry> m_accel;
    // Delete-rule pages: the rules, the switches, and per auto-delete kind the
    // chosen rule index plus 1 (0 none).
    CDeleteArray m_rules;
    bool m_bAutoDeleteOn = false;
    bool m_bConfirmAutoDelete = true;
    int32_t m_nAutoDeleteHours = 12;
    int32_t m_nRuleChoices = 1;  // rules plus one
    std::array<int32_t, AUTO_DELETE_KIND_COUNT> m_nDefaultRuleIndex{};
    int32_t m_nFirstDeleteKind = -1;
};

class CItem;
class CItemArray;
class CKavDoc;
struct ChangePasswordRequest;

// One reserved entry as the reservation confirmation lists it. The record
// holds one use of its list until CKavDoc::FreeReservedMessageList.
struct ReservedEntryRecord {
    CItem* m_pEntry = nullptr;
    CItem* m_pPlace = nullptr;
    int32_t m_nEntry = -1;  // index in the place's list
    int32_t m_nPlace = -1;  // index in the place tree
    CItemArray* m_pList = nullptr;
};

// How the reservation confirmation ended, besides IDCANCEL.
inline constexpr int CONFIRM_JUMP_TO_PLACE = 249;
inline constexpr int CONFIRM_JUMP_TO_MESSAGE = 254;
inline constexpr int CONFIRM_FINISH = 0x3025;

// What the reservation confirmation shows and edits. Switching a reservation
// off or on, and a change of pattern, act on the document at once (the pages
// reach it through m_pDoc); the other values are the document's only when
// the sheet was not cancelled.
struct ConfirmSheetData {
    CKavDoc* m_pDoc = nullptr;
    // Place page.
    int32_t m_nPattern = 0;   // index of the current reservation pattern
    int32_t m_nPriority = 2;  // the priority filter: 0 "A" to 4 "A-E"
    int32_t m_nJumpPlace = -1;
    // Message page: every reserved entry, in place-tree and list order.
    std::vector<ReservedEntryRecord> m_entries;
    int32_t m_nJumpEntry = -1;  // with m_nJumpPlace: the entry chosen
    // Last page: the service root's switches and the handle used to join forums.
    bool m_bNoLogout = false;
    bool m_bGetForumList = false;
    bool m_bChangeHandle = false;
    std::string m_strHandle;  // at most 16 bytes on the page
};

// What the mail-assistant sheet edits: copies of both rule lists in priority
// order, and the page to open at (the sheet leaves its last page here).
struct MailAssistantSheetData {
    CKavDoc* m_pDoc = nullptr;  // the place tree the rules name their folders in
    int32_t m_nStartPage = 0;
    std::vector<std::unique_ptr<CAssist>> m_receive;
    std::vector<std::unique_ptr<CAssistSend>> m_send;
};

class IDocSheets {
public:
    virtual ~IDocSheets() = default;
    // Runs the definitions sheet modally; IDOK or IDCANCEL.
    virtual int RunDefinitionsSheet(DefinitionsSheetData& data) = 0;
    // Runs the connection sheet on the program's connection settings; its
    // result (Cancel where the shell has none).
    virtual int RunConnectionSheet() { return 2; }
    // Runs the reservation confirmation as a wizard: IDCANCEL, a jump's id or
    // CONFIRM_FINISH (Cancel where the shell has none).
    virtual int RunConfirmSheet(ConfirmSheetData& data) { return 2; }
    // Runs the file check's wizard on the document; its result (Cancel where the
    // shell has none, or while another guarded sheet is open).
    virtual int RunFileCheckSheet(CKavDoc& doc) { return 2; }
    // Runs the import wizard (see CKavDoc::DoImport); its result (Cancel where the
    // shell has none, or while another guarded sheet is open).
    virtual int RunImportSheet(CKavDoc& doc, int32_t place, bool canOnePlace, int32_t folder) { return 2; }
    // The change-password dialog on the request (store/PasswordChange.h): IDOK
    // with the typed texts in it, or IDCANCEL.
    virtual int RunChangePasswordDialog(ChangePasswordRequest& request) { return 2; }
    // The password confirmation: IDOK with the typed text in text, or IDCANCEL.
    virtual int RunConfirmPasswordDialog(std::string& text) { return 2; }
    // The reservation-pattern dialog on the document's patterns; it acts on the
    // document at once and has no cancel.
    virtual int RunReservationPatternDialog(CKavDoc& doc) { return 2; }
    // Runs the mail-assistant sheet on the copies; IDOK or IDCANCEL.
    virtual int RunMailAssistantSheet(MailAssistantSheetData& data) { return 2; }
};

// The shell's sheets, or none. Not owned.
void SetDocSheets(IDocSheets* sheets);
IDocSheets* GetDocSheets();
