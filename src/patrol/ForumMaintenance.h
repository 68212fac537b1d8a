#pragma once
// The owner lists of a forum's maintenance node on the patrol: the change of
// the maintenance password, the membership approvals, the refused IDs, the
// members who left, the member list and the usage reports. What the host lists
// is stored as messages of the owner list; applicants and refused IDs also go
// into the forum's record.

#include <memory>
#include <string>

class CAutoPatrol;
class COwnerMenu;
struct ItemCursor;
struct MaintenanceEntry;

class CForumMaintenance {
public:
    CForumMaintenance(CAutoPatrol& engine, COwnerMenu& menu) : m_engine(engine), m_menu(menu) {}

    // Only when the record holds a new password that differs from the current one.
    void ChangeMaintenancePassword(ItemCursor& node);
    // One owner list, by its number.
    void DoMaintenanceItem(ItemCursor& list);

private:
    void AnswerApplicants(ItemCursor& list);
    void ListQuitters(ItemCursor& list);
    void ListMembers(ItemCursor& list);
    void FetchReport(ItemCursor& list);
    // The applicant line of one question, answered; false ends the approvals.
    // unconfirmed receives the decision the host was given.
    bool AnswerApplicant(const std::string& capture, bool offersWelcome, const std::string& key,
                         std::string& transcript, std::unique_ptr<MaintenanceEntry>& unconfirmed);
    void StoreMemberPart(ItemCursor& list, std::string& text, int part);

    CAutoPatrol& m_engine;
    COwnerMenu& m_menu;
};
