#pragma once
// A text send: types a file, the clipboard's text or a dropped text into the
// line one part at a time, each after the host's next line feed, and shows its
// progress in a small window of its own with "skip the wait" and "cancel". At
// most one runs per document; the document's received text drives it while it
// runs.

#include <cstdint>
#include <string>

#include "framework/qt/MyDialog.h"
#include "shell/TextSendSource.h"

class CKavDoc;
class QLabel;
class QProgressBar;
class QPushButton;

inline constexpr uint32_t IDD_TEXT_SEND = 20527;
inline constexpr int IDC_TEXT_SEND_NAME = 126;
inline constexpr int IDC_TEXT_SEND_SENT = 130;
inline constexpr int IDC_TEXT_SEND_TOTAL = 145;
inline constexpr int IDC_TEXT_SEND_PROGRESS = 622;
inline constexpr int IDC_TEXT_SEND_PERCENT = 639;
inline constexpr int IDC_TEXT_SEND_SKIP = 110;

class CTextSendDlg : public CMyDialog {
    Q_OBJECT
public:
    // Starts a send of the file or of the text (the document's running send
    // from then on); null when one runs already. The window deletes itself
    // when the send ends.
    static CTextSendDlg* StartTextSend(CKavDoc& doc, const std::string& fileName);
    static CTextSendDlg* SendTextFromMemory(CKavDoc& doc, std::string text, bool fromClipboard);
    static CTextSendDlg* GetRunning(const CKavDoc& doc);
    static bool IsRunning(const CKavDoc& doc) { return GetRunning(doc) != nullptr; }

    ~CTextSendDlg() override;

    // The received bytes: every line feed releases the next part.
    void OnReceived(const char* bytes, size_t n);
    // Sends the next part; true while more waits for the host's line feed.
    bool SendNextLine();
    void Skip() { SendNextLine(); }
    void Cancel();

    bool IsFinished() const { return m_bFinished; }
    bool IsCancelled() const { return m_bCancelled; }
    QString GetSourceName() const;
    QString GetSentText() const;
    int GetPercent() const;

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    CTextSendDlg(CKavDoc& doc, std::string fileName, std::string text, bool fromMemory, bool fromClipboard);
    static CTextSendDlg* Start(CTextSendDlg* dialog);
    void ShowProgress(uint32_t value);
    void Fail(uint32_t messageId, uint32_t icon);
    void PostClose();
    void CloseNow();

    CKavDoc& m_doc;
    std::string m_strFileName;
    bool m_bFromMemory;
    bool m_bFromClipboard;
    CTextSendSource m_source;
    std::string m_strPendingText;
    bool m_bFinished = false;
    bool m_bCancelled = false;
    bool m_bClosing = false;
    uint32_t m_nLineDelay = 0;
    QLabel* m_pName;
    QLabel* m_pSent;
    QLabel* m_pTotal;
    QLabel* m_pPercent;
    QProgressBar* m_pProgress;
    QPushButton* m_pSkip;
};
