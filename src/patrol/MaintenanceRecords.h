#pragma once
// How the owner maintenance on the patrol thread reaches the document's
// maintenance records: three messages sent to the main window, which hands them
// to the document on the UI thread (the records are never touched by two
// threads). A null key names the member's own patio. The record of a forum is
// made with the request KAV_COMM_CREATERECORD (the forum's tree index) of
// IPatrolRequests.

#include "framework/Wnd.h"
#include "platform/FileTime.h"
#include "store/Maintenance.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class IMaintenanceRecords {
public:
    virtual ~IMaintenanceRecords() = default;

    // An applicant met at the host; the answer is the member's decision (0
    // undecided, 1 approve with the welcome mail, 2 approve, other refuse). The
    // entry is the document's from the call on.
    virtual int32_t UpdateRecord(const char* key, std::unique_ptr<MaintenanceEntry> applicant) = 0;
    // A refused ID as the host lists it; none empties the record's list first.
    virtual void AddRecordEntry(const char* key, std::unique_ptr<MaintenanceEntry> entry) = 0;
    // The next refused ID from *pos reserved for addition (value 2) or removal
    // (any other value asks for 1); none at the end. Read the entry before the
    // next request: it stays the document's.
    virtual const MaintenanceEntry* FindRecordEntry(const char* key, int32_t* pos, int32_t value) = 0;
};

// The messages as the main window's SendMessage carries them: wParam the key,
// lParam the entry or the position; the result the decision or the entry.
class CMaintenanceRecordMessages : public IMaintenanceRecords {
public:
    using Sender = std::function<LRESULT(uint32_t message, WPARAM wParam, LPARAM lParam)>;
    explicit CMaintenanceRecordMessages(Sender send) : m_send(std::move(send)) {}

    int32_t UpdateRecord(const char* key, std::unique_ptr<MaintenanceEntry> applicant) override;
    void AddRecordEntry(const char* key, std::unique_ptr<MaintenanceEntry> entry) override;
    const MaintenanceEntry* FindRecordEntry(const char* key, int32_t* pos, int32_t value) override;

private:
    Sender m_send;
};

// The records as the patrol thread reaches them: through the main window.
CMaintenanceRecordMessages MainWindowRecords();

// An entry from the fields of a host listing, each cut to its field (8 and 18
// bytes) on a character boundary.
std::unique_ptr<MaintenanceEntry> MakeMaintenanceEntry(int32_t value, std::string_view id, std::string_view name,
                                                       FileTime time);
