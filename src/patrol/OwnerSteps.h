#pragma once
// The steps only a forum's keeper takes on the patrol: the maintenance texts
// reserved at a conference folder, a library folder or a mail-to-keeper place
// (not built yet: each says so in the event log when it would run), the answers
// to the host's maintenance-password prompt inside a room or a library, and the
// setup menu of the member's own patio.

class CAutoPatrol;
struct ItemCursor;

void SendMaintenanceTexts(CAutoPatrol& patrol, ItemCursor& cursor);
// At the host's password prompt of a keeper's command: waits for its "：" and
// answers with the maintenance password of the forum the place lies in (an
// empty line, reported, when none is stored).
void AnswerPasswordPromptChecked(CAutoPatrol& patrol, const ItemCursor& cursor);
// The host refused the password: its two questions answered with empty lines,
// and the refusal reported with the forum's title.
void ReportWrongMaintenancePassword(CAutoPatrol& patrol, const ItemCursor& cursor);
// "SETUP" with the own patio's maintenance password: 0 when the setup menu was
// reached, NAV_UNREACHABLE when the password is missing or refused (reported),
// or the status word.
int EnterPatioSetup(CAutoPatrol& patrol);
