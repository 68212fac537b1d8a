#pragma once
// The member's own patio on the patrol: what was reserved offline for its setup
// menu ("SETUP") reaches the host in a fixed order: the admission method, the
// user password, the maintenance password, the owner message (the patio's
// opening text), the refused IDs and the answers to membership applications.

#include <cstdint>
#include <string>

class CAutoPatrol;
class CItemArray;
struct ItemCursor;

class CPatioSetup {
public:
    explicit CPatioSetup(CAutoPatrol& engine) : m_engine(engine) {}

    // The patio's own list holds an owner message to send.
    static bool HasReservedOwnerPost(CAutoPatrol& engine, ItemCursor& patio);

    // Every step in its order, then out of the setup menu when it was entered.
    void Run(ItemCursor& patio);

    void ChangePatioApprovalMode(ItemCursor& patio);
    void ChangePatioUserPassword(ItemCursor& patio);
    void ChangePatioMaintenancePassword(ItemCursor& patio);
    int PostOwnerMessage(ItemCursor& patio);
    void SyncPatioRefusedIds(ItemCursor& patio);
    void AnswerPatioApplicants(ItemCursor& patio);

private:
    // The password dialogue of the two password steps: true when the host
    // confirmed the change.
    bool SetPatioPassword(ItemCursor& patio, const std::string& next, const std::string& current, uint32_t failId,
                          const char* command);
    // At the patio and in its setup menu; false when either failed.
    bool Reach(ItemCursor& patio);
    // The owner list of the maintenance node by its number, when it exists and is due.
    bool DueOwnerList(ItemCursor& patio, int32_t number, ItemCursor& list);
    // One applicant line answered; false ends the applications.
    bool AnswerApplicant(const std::string& line, std::string& transcript);

    CAutoPatrol& m_engine;
    int m_nSetup = 0;  // 1 once the setup menu was entered
};
