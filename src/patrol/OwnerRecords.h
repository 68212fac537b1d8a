#pragma once
// The maintenance passwords of a forum's record and the reservations of the
// own patio, as the owner steps on the patrol thread read and change them. The
// records belong to the UI thread: every read and change runs there, and a
// change marks the document modified so that it is saved with its file.

#include <functional>
#include <memory>
#include <string>

class CKavDoc;
struct MaintenanceEntry;
struct OwnPatioMaintenance;

struct ForumPasswords {
    bool found = false;  // the forum has a record
    std::string current;
    std::string next;    // reserved; empty for none
};

ForumPasswords ReadForumPasswords(CKavDoc* doc, const std::string& key);
// The host took the reserved password: it becomes the current one.
void CommitForumPassword(CKavDoc* doc, const std::string& key);

// An applicant's decision that the host may not have received goes back into
// the record (a null key: the own patio's block).
void KeepDecision(CKavDoc* doc, const std::string& key, std::unique_ptr<MaintenanceEntry> applicant);

// A copy of the own-patio block's reservations (its lists are left out).
struct OwnPatioReservations {
    std::string password;
    std::string newPassword;
    std::string newUserPassword;
    int32_t modeChange = 0;
    bool approveExisting = false;
};

OwnPatioReservations ReadOwnPatio(CKavDoc* doc);
void ChangeOwnPatio(CKavDoc* doc, const std::function<void(CKavDoc&, OwnPatioMaintenance&)>& change);
