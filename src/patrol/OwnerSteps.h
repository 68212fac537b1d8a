#pragma once
// The steps only a forum's keeper takes on the patrol: the maintenance texts
// reserved at a conference folder, a library folder or a mail-to-keeper place,
// the answers to the host's maintenance-password prompt inside a room or a
// library, and the setup menu of the member's own patio.

class CAutoPatrol;
struct ItemCursor;

// The owner texts reserved at a conference folder, a library folder or the
// mail-to-SYSOP place of a kept forum, outside the maintenance node's steps: 1
// when one was registered.
int SendMaintenanceTexts(CAutoPatrol& patrol, ItemCursor& cursor);
// At the host's password prompt of a keeper's command: waits for its "：" and
// answers with the forum's current maintenance password from its record; with
// none it says so in the event log and answers an empty line.
void AnswerPasswordPromptChecked(CAutoPatrol& patrol, ItemCursor& cursor);
// The host refused the password: its two questions answered with empty lines,
// and the refusal reported with the forum's title.
void ReportWrongMaintenancePassword(CAutoPatrol& patrol, ItemCursor& cursor);
// "SETUP" with the own patio's maintenance password: 0 when the setup menu was
// reached, NAV_UNREACHABLE when the password is missing or refused (reported),
// or the status word.
int EnterPatioSetup(CAutoPatrol& patrol);
