#pragma once
// "ｴｸｽﾎﾟｰﾄ": the wizard that saves the messages of the place a browser window
// shows, as a text file or as a small HTML site. Pages 1 to 3 gather the
// choices (which messages, the format, the order, the file and what to do with
// an existing one), page 4 runs the export on a worker with its progress bars
// (Cancel asks the worker to stop, and the wizard waits for it), page 5 tells
// the outcome and may open the site.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/WorkerThread.h"
#include "settings/MyPropertyPage.h"
#include "settings/MyPropertySheet.h"
#include "store/ExportParams.h"

class CKavDoc;
class CItemArray;
class CMessageQueue;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

inline constexpr const char* EXPORT_WIZARD_CAPTION = "ｴｸｽﾎﾟｰﾄのｳｨｻﾞｰﾄﾞ";

class CExportWiz1 : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20650;
    static constexpr int IDC_ALL = 467, IDC_MARKED = 468, IDC_COMMENTS = 469, IDC_TEXT = 140, IDC_HTML = 638;

    CExportWiz1();
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;
    bool OnSetActive() override;
    int OnWizardNext() override;

    int32_t m_nWhich = 0;  // 0 all, 1 marked only
    bool m_bWithComments = true;
    bool m_bHasMarked = false;
    int32_t m_nFormat = 0;  // 0 text, 1 HTML

    // The format and the choice of messages as the controls show them now.
    bool IsHtml() const;
    bool IsMarkedOnly() const;
    bool WithComments() const;

    QRadioButton* AllButton() const { return m_pAll; }
    QRadioButton* MarkedButton() const { return m_pMarked; }
    QCheckBox* CommentsBox() const { return m_pComments; }
    QRadioButton* TextButton() const { return m_pText; }
    QRadioButton* HtmlButton() const { return m_pHtml; }

private:
    void UpdateComments();

    QRadioButton* m_pAll;
    QRadioButton* m_pMarked;
    QCheckBox* m_pComments;
    QRadioButton* m_pText;
    QRadioButton* m_pHtml;
};

class CExportWiz2 : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20651;
    static constexpr int IDC_REVERSE = 247;

    CExportWiz2();
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;
    bool OnSetActive() override;

    int32_t m_nSortKey = 1;  // CItemArray::ExportSortKey
    bool m_bReverse = false;

    QRadioButton* SortButton(int key) const { return m_pSort[size_t(key)]; }
    QCheckBox* ReverseBox() const { return m_pReverse; }

private:
    std::array<QRadioButton*, 6> m_pSort{};
    QCheckBox* m_pReverse;
};

class CExportWiz3 : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20652;
    static constexpr int IDC_NAME = 180, IDC_FOLDER = 126, IDC_BROWSE = 247, IDC_OVERWRITE = 479, IDC_APPEND = 154,
                         IDC_ABORT = 183, IDC_EXISTING_LABEL = 478, IDC_DELETE = 121, IDC_DELETE_LABEL = 477,
                         IDC_NOTE = 482;

    explicit CExportWiz3(const CExportWiz1& choice);
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    // The file the member picked in the save-file dialog: its folder and name
    // go into the edits (for HTML without the extension).
    void TakeChosenFile(const std::string& path);

    // File-system bytes.
    std::string m_strFileName;
    std::string m_strFolder;
    std::string m_strFullPath;
    // Where pages go when the folder above is the member's data folder: the
    // HTML export writes a page per message and its stylesheet, which do not
    // belong beside the document's files.
    std::string m_strHtmlFolder;
    int32_t m_nExistingMode = 2;  // 0 overwrite, 1 append, 2 abort
    bool m_bDelete = false;

    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* FolderEdit() const { return m_pFolder; }
    QRadioButton* ExistingButton(int mode) const { return m_pExisting[size_t(mode)]; }
    QCheckBox* DeleteBox() const { return m_pDelete; }
    QLabel* Note() const { return m_pNote; }

private:
    void UpdateControls();
    void Browse();

    const CExportWiz1& m_choice;
    QLineEdit* m_pName;
    QLineEdit* m_pFolder;
    QPushButton* m_pBrowse;
    QLabel* m_pExistingLabel;
    std::array<QRadioButton*, 3> m_pExisting{};
    QLabel* m_pDeleteLabel;
    QCheckBox* m_pDelete;
    QLabel* m_pNote;
};

class CExportWiz4 : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20653;
    static constexpr int IDC_EXPORT_BAR = 474, IDC_DELETE_BAR = 475, IDC_EXPORT_LABEL = 476, IDC_DELETE_LABEL = 477;

    // The list stays in use while the wizard holds it; the tree order is asked
    // for on the UI thread when an HTML export starts.
    CExportWiz4(CKavDoc& doc, CItemArray* list, std::function<std::vector<int32_t>()> treeOrder,
                const CExportWiz1& choice, const CExportWiz2& order, const CExportWiz3& file, CMessageQueue& queue);
    ~CExportWiz4() override;
    const HelpIdPair* GetHelpIds() const override;
    bool OnSetActive() override;
    bool OnQueryCancel() override;

    ExportParams m_params;  // filled when the export starts
    int m_nResult = 0;      // 1 success, 0 failure or cancel

    bool IsExporting() const { return m_worker.IsRunning() || m_bExporting; }
    QProgressBar* ExportBar() const { return m_pExportBar; }
    QProgressBar* DeleteBar() const { return m_pDeleteBar; }
    QLabel* ExportLabel() const { return m_pExportLabel; }
    QLabel* DeleteLabel() const { return m_pDeleteLabel; }

private:
    void FillParams();
    LRESULT OnWorkerMessage(uint32_t message, WPARAM wParam, LPARAM lParam);
    void OnWorkDone(int result);

    CKavDoc& m_doc;
    CItemArray* m_pList;  // null once the wizard removed it
    std::function<std::vector<int32_t>()> m_treeOrder;
    const CExportWiz1& m_choice;
    const CExportWiz2& m_order;
    const CExportWiz3& m_file;
    std::unique_ptr<CWnd> m_pReceiver;
    CWorkerThread m_worker;
    bool m_bExporting = false;  // from the start until the worker's end was taken
    QProgressBar* m_pExportBar;
    QProgressBar* m_pDeleteBar;
    QLabel* m_pExportLabel;
    QLabel* m_pDeleteLabel;
};

class CExportWiz5 : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20654;
    static constexpr int IDC_OPEN = 639, IDC_OUTCOME = 482;

    explicit CExportWiz5(const CExportWiz4& work);
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;
    bool OnSetActive() override;
    bool OnWizardFinish() override;

    bool m_bOpenAtOnce = true;

    QCheckBox* OpenBox() const { return m_pOpen; }
    QLabel* Outcome() const { return m_pOutcome; }

private:
    const CExportWiz4& m_work;
    QCheckBox* m_pOpen;
    QLabel* m_pOutcome;
};

class CExportWizard : public CMyPropertySheet {
    Q_OBJECT
public:
    CExportWizard(CKavDoc& doc, CItemArray* list, std::function<std::vector<int32_t>()> treeOrder,
                  CMessageQueue& queue, QWidget* parent);
    CExportWiz1* ChoicePage() const { return m_p1; }
    CExportWiz2* OrderPage() const { return m_p2; }
    CExportWiz3* FilePage() const { return m_p3; }
    CExportWiz4* WorkPage() const { return m_p4; }
    CExportWiz5* OutcomePage() const { return m_p5; }

    // The pages from the document's kept choices and the place; after the run
    // the document keeps them again.
    void LoadChoices(const CKavDoc& doc, const CItemArray& list);
    void KeepChoices(CKavDoc& doc) const;

private:
    CExportWiz1* m_p1;
    CExportWiz2* m_p2;
    CExportWiz3* m_p3;
    CExportWiz4* m_p4;
    CExportWiz5* m_p5;
};

// Whether an export wizard is open (one at a time in the process).
bool IsExportWizardOpen();

// Runs the wizard on the place's list: its result, or IDCANCEL at once while
// another export wizard is open or no main window takes the worker's messages.
int RunExportWizard(CKavDoc& doc, CItemArray* list, std::function<std::vector<int32_t>()> treeOrder,
                    QWidget* parent);
