#pragma once
// The main pages of what the patrol stored (messages, library files, received
// mail, absence notices, sent and forwarded mail, sent binary mail, the entries
// of a mail send record), of an empty selection, and of the terminal and the
// event log windows. The stored items' pages only show values the window
// prepared as text; the terminal's and the event log's edit the document.

#include <vector>

#include "settings/ItemPage.h"

class QCheckBox;
class QPushButton;

class CPropNone : public CItemPage {
public:
    CPropNone();
    void Load(const PropSelection&, CKavDoc&) override {}
};

// A page of read-only texts, one per row, that Show fills from the item.
class CPropShown : public CItemPage {
    Q_OBJECT
public:
    struct Row {
        int id;
        const char* label;
    };
    explicit CPropShown(std::initializer_list<Row> rows);
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;

    // The texts as last loaded, Shift-JIS, in the order of the rows.
    const std::vector<std::string>& Texts() const { return m_texts; }
    std::vector<std::string>& Texts() { return m_texts; }
    QLineEdit* Field(size_t row) const { return m_fields[row]; }

protected:
    // The row texts from the item.
    virtual std::vector<std::string> Show(const PropSelection& sel) const = 0;

private:
    std::vector<QLineEdit*> m_fields;
    std::vector<std::string> m_texts;
};

// In advanced mode the title, the message commented on, the comment count
// and the date may be corrected, and "確定" stores them.
class CPropMes : public CPropShown {
public:
    static constexpr int IDC_COUNT_LABEL = 554;
    static constexpr int IDC_APPLY = 222;
    CPropMes();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void Apply();

protected:
    bool OnInitDialog() override;
    std::vector<std::string> Show(const PropSelection& sel) const override;

private:
    QWidget* m_pCountLabel = nullptr;
    QPushButton* m_pApply = nullptr;
};

class CPropFile : public CPropShown {
public:
    CPropFile();

protected:
    std::vector<std::string> Show(const PropSelection& sel) const override;
};

class CPropMailReceived : public CPropShown {
public:
    CPropMailReceived();

protected:
    std::vector<std::string> Show(const PropSelection& sel) const override;
};

class CPropMailFuzai : public CPropShown {
public:
    CPropMailFuzai();

protected:
    std::vector<std::string> Show(const PropSelection& sel) const override;
};

class CPropSent : public CPropShown {
public:
    CPropSent();

protected:
    std::vector<std::string> Show(const PropSelection& sel) const override;
};

class CPropBinMailSent : public CPropShown {
public:
    CPropBinMailSent();

protected:
    std::vector<std::string> Show(const PropSelection& sel) const override;
};

class CPropSubjectSDL : public CPropShown {
public:
    CPropSubjectSDL();

protected:
    std::vector<std::string> Show(const PropSelection& sel) const override;
};

// The line count of the terminal or of the event log, set with "確定".
class CPropLineLimit : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_ALLOW_INPUT = 218;
    static constexpr int IDC_LINES = 219;
    static constexpr int IDC_APPLY = 222;
    CPropLineLimit(int low, int high, bool terminal);
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;

    int32_t m_nLines = 0;
    int32_t m_bAllowInput = 0;
    CSpinEdit* LinesEdit() const { return m_pLines; }
    QPushButton* ApplyButton() const { return m_pApply; }

private:
    void Apply();
    bool m_bTerminal;
    QCheckBox* m_pAllowInput = nullptr;
    CSpinEdit* m_pLines;
    QPushButton* m_pApply;
};

class CPropTerm : public CPropLineLimit {
public:
    CPropTerm() : CPropLineLimit(10, 100000, true) {}
};
class CPropEventLog : public CPropLineLimit {
public:
    CPropEventLog() : CPropLineLimit(10, 1000, false) {}
};
