#pragma once
// The keyboard page of the definitions sheet: the member's keys for the
// program's commands, by category. A key is captured from the keyboard as an
// accelerator entry, assigned to the chosen command (taking it from any other
// command), removed, or the whole table is set back to the program's own.

#include <QLineEdit>
#include <cstdint>
#include <optional>
#include <vector>

#include "settings/MyPropertyPage.h"
#include "store/ShellServices.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
struct DefinitionsSheetData;

// An entry whose key does not toggle a menu item's look.
inline constexpr uint8_t FNOINVERT = 0x02;

// What a key press in the capture field gives: an accelerator (cmd 0), or
// nothing. passOn says whether the press keeps its usual meaning.
std::optional<AccelEntry> AcceleratorOfKeyPress(int key, Qt::KeyboardModifiers modifiers, const QString& text,
                                                bool& passOn);

class CKeyCaptureEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CKeyCaptureEdit(QWidget* parent = nullptr);
    const std::optional<AccelEntry>& GetKey() const { return m_key; }
    void ClearKey();

signals:
    void KeyChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::optional<AccelEntry> m_key;
};

class CKeyboardPage : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20674;
    static constexpr int IDC_CATEGORY = 1200;
    static constexpr int IDC_COMMANDS = 1201;
    static constexpr int IDC_NEW_KEY = 1202;
    static constexpr int IDC_ASSIGNED_TO = 1203;
    static constexpr int IDC_KEYS = 1204;
    static constexpr int IDC_DESCRIPTION = 1205;
    static constexpr int IDC_ASSIGN = 1206;
    static constexpr int IDC_REMOVE = 1207;
    static constexpr int IDC_RESET_ALL = 1208;

    explicit CKeyboardPage(DefinitionsSheetData& data);
    const HelpIdPair* GetHelpIds() const override;

    void OnAssign();
    void OnRemove();
    void OnResetAll();

    QComboBox* CategoryBox() const { return m_pCategory; }
    QListWidget* CommandList() const { return m_pCommands; }
    CKeyCaptureEdit* KeyEdit() const { return m_pNewKey; }
    QLabel* AssignedTo() const { return m_pAssignedTo; }
    QListWidget* KeyList() const { return m_pKeys; }
    QLabel* Description() const { return m_pDescription; }
    QPushButton* Button(int id) const;
    // The command shown, 0 for none.
    uint16_t GetSelectedCommand() const;
    void SelectCategory(int category);
    void SelectCommand(int row);

protected:
    bool OnInitDialog() override;

private:
    void FillCommands();
    void ShowCommand();
    void ShowCapturedKey();
    void UpdateButtons();
    // The entry of the table with the same key, or -1.
    int FindKey(const AccelEntry& key) const;

    std::vector<AccelEntry>& m_accel;
    QComboBox* m_pCategory;
    QListWidget* m_pCommands;
    CKeyCaptureEdit* m_pNewKey;
    QLabel* m_pAssignedTo;
    QListWidget* m_pKeys;
    QLabel* m_pDescription;
};
