#pragma once
// "ｸｴﾘｰ": the query's modal sheet. Its word, date and kind pages fill the
// document's query; the start button beside the pages runs the search on a
// worker thread below normal priority, the abort button stops it, and the
// sheet ends with OK once the search found something.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "framework/WorkerThread.h"
#include "platform/FileTime.h"
#include "settings/MyPropertyPage.h"
#include "settings/MyPropertySheet.h"

class CKavDoc;
class CMessageQueue;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class CQueryWordPage : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20633;
    static constexpr int IDC_WORD = 390;
    static constexpr int IDC_SUBFOLDERS = 392;
    static constexpr int IDC_SUBJECTS_ONLY = 393;
    static constexpr int IDC_MATCH_CASE = 394;

    CQueryWordPage();
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;
    void EnableControls(bool enable);

    std::list<std::string> m_recent;  // the combo's list, newest first
    std::string m_strWord;
    int32_t m_bSubFolders = 1;
    int32_t m_bSubjectsOnly = 0;
    int32_t m_bMatchCase = 0;

    QComboBox* WordBox() const { return m_pWord; }
    QCheckBox* SubFoldersBox() const { return m_pSubFolders; }
    QCheckBox* SubjectsOnlyBox() const { return m_pSubjectsOnly; }
    QCheckBox* MatchCaseBox() const { return m_pMatchCase; }

protected:
    bool OnInitDialog() override;

private:
    QComboBox* m_pWord;
    QCheckBox* m_pSubFolders;
    QCheckBox* m_pSubjectsOnly;
    QCheckBox* m_pMatchCase;
};

class CQueryDatePage : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20634;
    static constexpr int IDC_ALL = 399;
    static constexpr int IDC_RANGE = 400;
    static constexpr int IDC_MONTHS_MODE = 401;
    static constexpr int IDC_MONTHS = 402;
    static constexpr int IDC_DAYS_MODE = 403;
    static constexpr int IDC_DAYS = 404;
    static constexpr int IDC_FROM = 405;
    static constexpr int IDC_TO = 406;

    CQueryDatePage();
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;
    // Mode 1: both dates read and in order, else message 1117 with the focus
    // on the edit to mend; true in the other modes.
    bool CheckDates();
    // Off, or on as the mode allows.
    void EnableControls(bool enable);

    int32_t m_nMode = 0;
    FileTime m_ftFrom = 0;
    FileTime m_ftTo = 0;
    int32_t m_nMonths = 1;
    int32_t m_nDays = 1;

    QRadioButton* ModeButton(int mode) const { return m_pModes[mode]; }
    QLineEdit* FromEdit() const { return m_pFrom; }
    QLineEdit* ToEdit() const { return m_pTo; }
    CSpinEdit* MonthsEdit() const { return m_pMonths; }
    CSpinEdit* DaysEdit() const { return m_pDays; }

private:
    int SelectedMode() const;

    QRadioButton* m_pModes[4];
    QLineEdit* m_pFrom;
    QLineEdit* m_pTo;
    CSpinEdit* m_pMonths;
    CSpinEdit* m_pDays;
    bool m_bEnabled = true;
};

class CQueryKindPage : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20635;
    static constexpr int IDC_KIND = 410;

    CQueryKindPage();
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;
    void EnableControls(bool enable);

    int32_t m_nKind = 0;

    QComboBox* KindBox() const { return m_pKind; }

private:
    QComboBox* m_pKind;
};

class CQuerySheet : public CMyPropertySheet {
    Q_OBJECT
public:
    static constexpr int IDC_START = 182;
    static constexpr int IDC_ABORT = 183;
    static constexpr int IDC_ANIMATION = 184;
    static constexpr int IDC_STATUS = 140;

    // The pages start from the document's query; preset (Shift-JIS), when not
    // empty, is the word to search. The worker reports through the queue.
    CQuerySheet(CKavDoc& doc, QWidget* parent, CMessageQueue& queue, const std::string& preset = {});
    ~CQuerySheet() override;

    CQueryWordPage* WordPage() const { return m_pWord; }
    CQueryDatePage* DatePage() const { return m_pDate; }
    CQueryKindPage* KindPage() const { return m_pKind; }
    QPushButton* StartButton() const { return m_pStart; }
    QPushButton* AbortButton() const { return m_pAbort; }
    QLabel* StatusText() const { return m_pStatus; }
    QProgressBar* Animation() const { return m_pAnimation; }
    bool IsSearching() const { return m_bSearching; }

    // The buttons as the member presses them.
    void PressStart();
    void PressAbort();
    // What hides the result window when a search starts.
    void SetHideResults(std::function<void()> hide) { m_hideResults = std::move(hide); }

protected:
    bool OnInitDialog() override;
    void done(int result) override;

private:
    void BuildButtonColumn();
    bool ValidatePages();
    void TakeQuery();
    void SetSearching(bool on);
    void OnWorkDone(int result);
    LRESULT OnWorkerMessage(uint32_t message, WPARAM wParam, LPARAM lParam);

    CKavDoc& m_doc;
    CQueryWordPage* m_pWord;
    CQueryDatePage* m_pDate;
    CQueryKindPage* m_pKind;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pAbort = nullptr;
    QProgressBar* m_pAnimation = nullptr;
    QLabel* m_pStatus = nullptr;
    bool m_bSearching = false;
    std::function<void()> m_hideResults;
    std::unique_ptr<CWnd> m_pReceiver;
    CWorkerThread m_worker;
};

// The query from the place (tree index) with the preset word: the sheet, then
// the result window (refilled after a search that found something, refreshed
// otherwise). IDCANCEL at once while another guarded sheet is open or no main
// window takes the worker's messages.
int OnQuery(CKavDoc& doc, int32_t place, const std::string& preset);
