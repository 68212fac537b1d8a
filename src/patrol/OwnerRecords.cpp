/*
 * Carries password and reservation data between the patrol thread and the document's records by
 * running small lambdas on the UI thread. Reads fill a local copy that the patrol can use
 * afterwards without touching the records, and a null document gives the default values. The
 * lambdas capture locals by reference, so they must have finished when RunOnUiThread returns.
 */
#include "patrol/OwnerRecords.h"

#include "framework/UiThreadCall.h"
#include "store/KavDoc.h"

ForumPasswords ReadForumPasswords(CKavDoc* doc, const std::string& key)
{
    ForumPasswords out;
    if (!doc)
        return out;
    RunOnUiThread([&] {
        if (const MaintenanceRecord* record = doc->LookupMaintenanceRecord(key.c_str())) {
            out.found = true;
            out.current = record->m_szPassword;
            out.next = record->m_szNewPassword;
        }
    });
    return out;
}

void CommitForumPassword(CKavDoc* doc, const std::string& key)
{
    if (!doc)
        return;
    RunOnUiThread([&] {
        MaintenanceRecord* record = doc->LookupMaintenanceRecord(key.c_str());
        // With no reserved password the current one stays, and the document isn't marked modified.
        if (!record || record->m_szNewPassword.empty())
            return;
        record->m_szPassword = record->m_szNewPassword;
        // Cleared after the copy, so a second call finds nothing reserved and changes nothing:
        // current "a" and next "b" become "b" and empty.
        record->m_szNewPassword.clear();
        doc->SetModifiedFlag(true);
    });
}

void KeepDecision(CKavDoc* doc, const std::string& key, std::unique_ptr<MaintenanceEntry> applicant)
{
    if (!doc || !applicant)
        return;
    RunOnUiThread([&] {
        // The cast gives both branches the common base type, since the own patio's block and a
        // forum's record are different types.
        MaintenanceLists* lists = key.empty() ? static_cast<MaintenanceLists*>(&doc->m_OwnMaintenance)
                                                : doc->LookupMaintenanceRecord(key.c_str());
        if (!lists)
            return;
        // Ownership passes to the list here, after the target has been found.
        lists->m_arrApplicants.push_back(std::move(applicant));
        doc->SetModifiedFlag(true);
    });
}

OwnPatioReservations ReadOwnPatio(CKavDoc* doc)
{
    OwnPatioReservations out;
    if (!doc)
        return out;
    RunOnUiThread([&] {
        const OwnPatioMaintenance& own = doc->m_OwnMaintenance;
        out.password = own.m_szPassword;
        out.newPassword = own.m_szNewPassword;
        out.newUserPassword = own.m_szNewUserPassword;
        out.modeChange = own.m_nModeChange;
        out.approveExisting = own.m_bApproveExisting != 0;
    });
    return out;
}

void ChangeOwnPatio(CKavDoc* doc, const std::function<void(CKavDoc&, OwnPatioMaintenance&)>& change)
{
    if (!doc)
        return;
    RunOnUiThread([&] {
        // The callback runs on the UI thread, and the document is marked modified whatever it did.
        change(*doc, doc->m_OwnMaintenance);
        doc->SetModifiedFlag(true);
    });
}
