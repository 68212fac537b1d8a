#pragma once
// The owner's prompts that the reserved actions on a room's messages meet: the
// maintenance password a forum asks for, its rejection, and the setup menu of
// the member's own patio ("SETUP").

class CAutoPatrol;
struct ItemCursor;

class COwnerPrompts {
public:
    explicit COwnerPrompts(CAutoPatrol& engine) : m_engine(engine) {}

    // 0 when the setup menu was reached, NAV_UNREACHABLE when the password is
    // missing or refused (reported), or the status word.
    int EnterPatioSetup();
    // Waits for the input prompt and answers it with the maintenance password
    // of the forum the cursor's place lies in (reported when none is stored).
    void AnswerPasswordPromptChecked(const ItemCursor& cursor);
    // After a rejected password: the host's two input prompts get empty lines,
    // and the forum's password is reported as possibly wrong.
    void ReportWrongMaintenancePassword(const ItemCursor& cursor);

private:
    CAutoPatrol& m_engine;
};
