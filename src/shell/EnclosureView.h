#pragma once
// The attachment list under the message pane of a browser window: one large
// icon per attachment of the shown entry, from which the member opens, saves,
// deletes or renames them. It shows either the attachment records the browser
// took from a received mail (still encoded) or the files an entry names in its
// attached-file-names text.

#include <QListWidget>
#include <string>
#include <vector>

#include "framework/CmdTarget.h"
#include "framework/View.h"

class CItem;
class CSplitterFrame;
struct AttachmentRecord;

inline constexpr uint32_t ID_ENCLOSURE_OPEN = 32970;
inline constexpr uint32_t ID_ENCLOSURE_SAVE_AS = 32972;
inline constexpr uint32_t ID_ENCLOSURE_ADD = 32977;
inline constexpr uint32_t ID_ENCLOSURE_DELETE = 32771;
inline constexpr uint32_t ID_ENCLOSURE_RENAME = 32770;
inline constexpr uint32_t ID_PROPERTIES = 32829;
inline constexpr uint32_t ID_NEXT_PANE = 57680;
inline constexpr uint32_t ID_PREV_PANE = 57681;
inline constexpr uint32_t ID_NEXT_PANE_OR_ICON = 32812;
inline constexpr uint32_t ID_PREV_PANE_OR_ICON = 32871;

class CEnclosureView : public QListWidget, public CView, public CCmdTarget {
    Q_OBJECT
public:
    explicit CEnclosureView(CSplitterFrame* frame, QWidget* parent = nullptr);

    // Entry classes by the kind (and flags) of the frame's current entry.
    static bool IsComposed(const CItem* entry);
    static bool IsReceivedFiles(const CItem* entry);
    static bool IsBinaryMail(const CItem* entry);
    static bool UsesRecords(const CItem* entry);

    // Builds the list anew from the frame's current entry.
    void Refill();
    int GetItemCount() const;
    // The label of item i ("" outside the list).
    std::string GetItemText(int i) const;
    // The estimated decoded size of a record in KB.
    static int RecordSizeKB(const AttachmentRecord& record);

    void OnOpen();
    void OnSaveAs();
    void OnDelete();
    void OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RegisterCommands();
    bool InRecordMode() const;
    int Selected() const;
    void Select(int i);
    void OnEndLabelEdit(int i, const std::string& typed);
    const CItem* Entry() const;
    void WriteNamesBack();

    CSplitterFrame* m_pFrame;
    std::vector<std::string> m_names;
    bool m_bRecordMode = false;
    bool m_bLabelEditing = false;
    bool m_bFilling = false;
};
