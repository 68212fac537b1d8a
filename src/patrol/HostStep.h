#pragma once
// A step of the patrol that the host may answer with an error: a notice line
// "◆…◆" where the step expected its next question ("◆HANDLE というサービスは
// ありません◆" for a page the host does not serve). While a CHostStep lives,
// every wait of the engine also ends at such a notice, unless the wait looks
// for a notice itself. The step is then over: its later waits return
// STEP_REFUSED at once and its sends go nowhere, so that the procedure runs out
// without waiting the receive time-out for questions that will not come, and
// without the status word: the patrol goes on with its next step.
//
// Finish (or the end of the scope) waits for the host's prompt after the
// notice, so the patrol stands at a prompt again, and tells the refusal in the
// event log as a failed step; the caller leaves the reservation in place.

#include <string>

class CAutoPatrol;

class CHostStep {
public:
    // what: the step as the event log names it (Shift-JIS); prompt: the host's
    // prompt after its notice.
    CHostStep(CAutoPatrol& engine, std::string what, const char* prompt);
    ~CHostStep();
    CHostStep(const CHostStep&) = delete;
    CHostStep& operator=(const CHostStep&) = delete;

    // Ends the step: true when the host refused it (told in the event log).
    bool Finish();
    bool Refused() const { return m_bRefused; }
    // The notice's text, "◆" to the end of its line.
    const std::string& Answer() const { return m_strAnswer; }

    // The engine's side: a wait met the notice's start; the rest of its line is
    // read here.
    void Refuse();

private:
    CAutoPatrol& m_engine;
    CHostStep* m_pOuter;
    std::string m_strWhat;
    const char* m_pszPrompt;
    std::string m_strAnswer;
    bool m_bRefused = false;
    bool m_bFinished = false;
};
