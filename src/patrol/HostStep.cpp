#include "patrol/HostStep.h"

#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"

#include <utility>

CHostStep::CHostStep(CAutoPatrol& engine, std::string what, const char* prompt)
    : m_engine(engine), m_pOuter(engine.m_pStep), m_strWhat(std::move(what)), m_pszPrompt(prompt)
{
    engine.m_pStep = this;
}

CHostStep::~CHostStep()
{
    Finish();
}

bool CHostStep::Finish()
{
    if (m_bFinished)
        return m_bRefused;
    m_bFinished = true;
    m_engine.m_pStep = m_pOuter;
    if (!m_bRefused)
        return false;
    // Back at the host's prompt, the next step starts where it expects to.
    m_engine.WaitFor1(m_pszPrompt, false);
    m_engine.ReportFailedStep(m_strWhat, m_strAnswer);
    return true;
}

void CHostStep::Refuse()
{
    // The notice's line is read by the engine's own wait, outside the step.
    m_engine.m_pStep = m_pOuter;
    std::string rest;
    m_engine.CaptureUntil1(rest, "\r");
    m_engine.m_pStep = this;
    m_strAnswer = HOST_NOTICE_MARK + rest;
    m_bRefused = true;
}
