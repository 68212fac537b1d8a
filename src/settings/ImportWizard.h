#pragma once
// "ｲﾝﾎﾟｰﾄ": the import wizard. The first page chooses what to import and where
// to (every place the captured screens show, the selected place alone, a new
// conference room of the forum, or one sent mail typed in); the second lists
// the log files, the third asks about the end marks, the fourth runs the import
// on a worker with its progress bar (Cancel asks the worker to stop, and the
// wizard waits for it), the fifth tells the end. The sent-mail page stands
// apart and goes straight to the end.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/MyPropertyPage.h"
#include "settings/MyPropertySheet.h"
#include "settings/WorkerPage.h"

class CKavDoc;
class CMessageQueue;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

inline constexpr const char* IMPORT_WIZARD_CAPTION = "ｲﾝﾎﾟｰﾄのｳｨｻﾞｰﾄﾞ";

class CImportWiz1 : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20655;
    enum Mode : int32_t { MODE_ALL = 0, MODE_ONE = 1, MODE_NEW_ROOM = 2, MODE_SENT_MAIL = 3 };
    static constexpr int IDC_ALL = 490, IDC_ONE = 483, IDC_NEW_ROOM = 494, IDC_SENT_MAIL = 625;
    static constexpr int IDC_CLOSED_ROOM = 228, IDC_ROOM_NUMBER = 112, IDC_ROOM_NAME = 496;

    // folder: the forum's conference folder a new room goes under (-1 none).
    CImportWiz1(CKavDoc& doc, int32_t folder);
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;
    bool OnSetActive() override;
    int OnWizardNext() override;

    int32_t m_nMode = MODE_ALL;
    int32_t m_bClosedRoom = 0;
    int32_t m_nRoomNumber = 0;
    std::string m_strRoomName;  // Shift-JIS
    bool m_bCanOne = false;
    bool m_bCanNewRoom = false;
    bool m_bCanSentMail = false;

    QRadioButton* ModeButton(int mode) const { return m_pModes[mode]; }
    QCheckBox* ClosedRoomBox() const { return m_pClosed; }
    QLineEdit* RoomNumberEdit() const { return m_pNumber; }
    QLineEdit* RoomNameEdit() const { return m_pName; }

protected:
    bool OnInitDialog() override;

private:
    void UpdateControls();

    CKavDoc& m_doc;
    int32_t m_nFolder;
    QRadioButton* m_pModes[4];
    QCheckBox* m_pClosed;
    QLineEdit* m_pNumber;
    QLineEdit* m_pName;
};

class CImportWiz2 : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20656;
    static constexpr int IDC_FILES = 119, IDC_ADD = 123, IDC_REMOVE = 121, IDC_RECYCLE = 485;

    explicit CImportWiz2(CKavDoc& doc);
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;
    bool OnSetActive() override;

    // The files the open-file dialog gave, listed after those listed already;
    // their folder becomes the import folder.
    void AddChosenFiles(const QStringList& chosen);
    void RemoveSelected();

    std::vector<std::string> m_aFiles;  // the chosen paths, in order; a file may come twice
    int32_t m_bRecycle = 0;

    QTreeWidget* FileList() const { return m_pList; }
    QPushButton* RemoveButton() const { return m_pRemove; }
    QCheckBox* RecycleBox() const { return m_pRecycle; }

private:
    void Browse();
    void AddRow(const std::string& path);
    void UpdateButtons();

    CKavDoc& m_doc;
    QTreeWidget* m_pList;
    QPushButton* m_pAdd;
    QPushButton* m_pRemove;
    QCheckBox* m_pRecycle;
};

class CImportWiz3 : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20657;
    static constexpr int IDC_DLM = 488;

    explicit CImportWiz3(CKavDoc& doc);
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;
    bool OnSetActive() override;
    bool OnKillActive() override;

    int32_t m_bDLM = 0;

    QCheckBox* EndMarkBox() const { return m_pDLM; }

private:
    CKavDoc& m_doc;
    QCheckBox* m_pDLM;
};

class CImportWiz4 : public CWorkerPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20658;
    static constexpr int IDC_PROGRESS = 491;

    // The worker reports through the UI thread's queue; cancel is the import's
    // own event (none: the page keeps one).
    CImportWiz4(CKavDoc& doc, const CImportWiz1& kind, const CImportWiz2& files, CMessageQueue& queue,
                CEvent* cancel);
    const HelpIdPair* GetHelpIds() const override;
    bool OnSetActive() override;

    int32_t m_nTarget = -1;  // the place imported into
    int32_t m_nFolder = -1;  // the forum's conference folder, -1 none
    int64_t m_nTotal = 0;
    bool m_bResult = true;   // the worker's result, true until it reports

protected:
    void OnWorkDone(WPARAM result, LPARAM second) override;

private:
    int32_t MakeNewRoom();

    CKavDoc& m_doc;
    const CImportWiz1& m_kind;
    const CImportWiz2& m_files;
    int32_t m_nMode = 0;
};

class CImportWiz5 : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20659;
    static constexpr int IDC_OUTCOME = 482;

    explicit CImportWiz5(const CImportWiz4& import);
    const HelpIdPair* GetHelpIds() const override;
    bool OnSetActive() override;
    int OnWizardBack() override;

    // After the sent-mail page: the import ended whatever the worker said last.
    bool m_bByOne = false;

    QLabel* OutcomeText() const { return m_pOutcome; }

private:
    const CImportWiz4& m_import;
    QLabel* m_pOutcome;
};

class CImportWizByOne : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20690;
    static constexpr int IDC_BODY = 140, IDC_SUBJECT = 167, IDC_DATE = 113, IDC_TO = 179, IDC_FROM = 178;

    CImportWizByOne(CKavDoc& doc, int32_t place, CImportWiz5& end);
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;
    bool OnSetActive() override;
    int OnWizardBack() override;
    int OnWizardNext() override;

    std::string m_strBody;  // Shift-JIS with CR LF line ends
    std::string m_strSubject, m_strDate, m_strTo, m_strFrom;

    QPlainTextEdit* BodyEdit() const { return m_pBody; }
    QLineEdit* SubjectEdit() const { return m_pSubject; }
    QLineEdit* DateEdit() const { return m_pDate; }
    QLineEdit* ToEdit() const { return m_pTo; }
    QLineEdit* FromEdit() const { return m_pFrom; }

private:
    CKavDoc& m_doc;
    int32_t m_nPlace;
    CImportWiz5& m_end;
    QPlainTextEdit* m_pBody;
    QLineEdit* m_pSubject;
    QLineEdit* m_pDate;
    QLineEdit* m_pTo;
    QLineEdit* m_pFrom;
};

class CImportWizard : public CMyPropertySheet {
    Q_OBJECT
public:
    CImportWizard(CKavDoc& doc, QWidget* parent, int32_t place, bool canOnePlace, int32_t folder,
                  CMessageQueue& queue, CEvent* cancel);
    CImportWiz1* KindPage() const { return m_pKind; }
    CImportWiz2* FilesPage() const { return m_pFiles; }
    CImportWiz3* DetailPage() const { return m_pDetail; }
    CImportWiz4* ImportPage() const { return m_pImport; }
    CImportWiz5* EndPage() const { return m_pEnd; }
    CImportWizByOne* SentMailPage() const { return m_pByOne; }

private:
    CImportWiz1* m_pKind;
    CImportWiz2* m_pFiles;
    CImportWiz3* m_pDetail;
    CImportWiz4* m_pImport;
    CImportWiz5* m_pEnd;
    CImportWizByOne* m_pByOne;
};

// Runs the wizard on the document (see CKavDoc::DoImport): its result, or
// IDCANCEL at once while another guarded sheet is open or no main window takes
// the worker's messages. The mode and the recycle option are kept afterwards.
int RunImportWizard(CKavDoc& doc, QWidget* parent, int32_t place, bool canOnePlace, int32_t folder);
