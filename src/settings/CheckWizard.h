#pragma once
// "ﾌｧｲﾙのﾁｪｯｸ": the file check's wizard. The first page offers the check log,
// the second runs the check on a worker thread with its progress bar (Cancel
// asks the worker to stop, and the wizard waits for it), the third tells the
// outcome.

#include <QString>
#include <cstdint>
#include <memory>

#include "settings/MyPropertyPage.h"
#include "settings/MyPropertySheet.h"
#include "settings/WorkerPage.h"

class CKavDoc;
class CMessageQueue;
class QCheckBox;
class QLabel;

inline constexpr const char* CHECK_WIZARD_CAPTION = "ﾌｧｲﾙのﾁｪｯｸのｳｨｻﾞｰﾄﾞ";

class CCheckWiz1 : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20660;
    static constexpr int IDC_LOG = 536;

    CCheckWiz1();
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;
    bool OnSetActive() override;

    int32_t m_bLog = 0;

    QCheckBox* LogBox() const { return m_pLog; }

private:
    QCheckBox* m_pLog;
};

class CCheckWiz2 : public CWorkerPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20661;
    static constexpr int IDC_PROGRESS = 622;

    // The worker reports through the UI thread's queue; cancel is the check's
    // own event (none: the page keeps one).
    CCheckWiz2(CKavDoc& doc, const CCheckWiz1& options, CMessageQueue& queue, CEvent* cancel);
    const HelpIdPair* GetHelpIds() const override;
    bool OnSetActive() override;

    int m_nFound = 0;     // the findings, or -1 when the check was stopped
    int m_nRepaired = 0;
    int32_t m_bLog = 0;   // the first page's choice, taken when the check starts

protected:
    void OnWorkDone(WPARAM result, LPARAM second) override;

private:
    CKavDoc& m_doc;
    const CCheckWiz1& m_options;
};

class CCheckWiz3 : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20662;
    static constexpr int IDC_OUTCOME = 482;

    CCheckWiz3(CKavDoc& doc, const CCheckWiz2& check);
    const HelpIdPair* GetHelpIds() const override;
    bool OnSetActive() override;

    QLabel* OutcomeText() const { return m_pOutcome; }

protected:
    bool OnInitDialog() override;

private:
    CKavDoc& m_doc;
    const CCheckWiz2& m_check;
    QLabel* m_pOutcome;
};

class CCheckWizard : public CMyPropertySheet {
    Q_OBJECT
public:
    CCheckWizard(CKavDoc& doc, QWidget* parent, CMessageQueue& queue, CEvent* cancel);
    CCheckWiz1* OptionsPage() const { return m_pOptions; }
    CCheckWiz2* CheckPage() const { return m_pCheck; }
    CCheckWiz3* OutcomePage() const { return m_pOutcome; }

private:
    CCheckWiz1* m_pOptions;
    CCheckWiz2* m_pCheck;
    CCheckWiz3* m_pOutcome;
};

// Runs the wizard on the document: its result, or IDCANCEL at once while another
// guarded sheet is open or no main window takes the worker's messages.
int RunFileCheckWizard(CKavDoc& doc, QWidget* parent);
