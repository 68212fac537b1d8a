/*
 * Declares the pages of a settings sheet as Qt widgets over one shared CustomizeData.
 * CCustomizePage holds the reference, and the concrete pages override DoDataExchange, or inherit
 * an override, to move values between their controls and that data. Two families avoid repeated
 * code: CWordListPage serves two word lists chosen by a constructor flag, and CSwitchPage builds
 * on a table of switches that its derived pages supply. Pages with a reset of their own override
 * OnReset, while the others keep the inherited one. The public accessors hand out the live
 * controls, so callers can read and drive a page directly.
 */
#pragma once
// The thirteen pages of the customise sheet. Each edits the sheet's copy of
// the values (CustomizeData); nothing takes effect before the sheet's OK.

#include <QColor>
#include <QFont>
#include <array>

#include "settings/CustomizeSheet.h"
#include "settings/MyPropertyPage.h"

// Pointers need only these declarations; a source file that calls into a control must include that
// control's header itself. CSpinEdit is not in the list, so it has to come from the settings
// headers above.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class CCustomizePage : public CMyPropertyPage {
    Q_OBJECT
public:
    // The data is bound by reference, not copied, so it must outlive the page.
    CCustomizePage(uint32_t templateId, const char* caption, CustomizeData& data)
        : CMyPropertyPage(templateId, caption), m_data(data)
    {
    }
    // Overridden once here and in none of the pages below, so they all share this one
    // implementation.
    const HelpIdPair* GetHelpIds() const override;

protected:
    // Pages built on the same object see each other's writes at once, with no step to pass them
    // along.
    CustomizeData& m_data;
};

class CEditorPage : public CCustomizePage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20701;
    explicit CEditorPage(CustomizeData& data);
    bool DoDataExchange(bool save) override;
    void OnReset() override;
    CSpinEdit* WidthEdit() const { return m_pWidth; }
    CSpinEdit* QuoteWidthEdit() const { return m_pQuoteWidth; }
    CSpinEdit* TabEdit() const { return m_pTab; }
    QLineEdit* QuoteMarkEdit() const { return m_pQuoteMark; }

private:
    // These pointers have no initialiser, so the constructor must set them before any accessor is
    // used.
    CSpinEdit *m_pWidth, *m_pQuoteWidth, *m_pTab;
    QLineEdit* m_pQuoteMark;
    QCheckBox* m_pEnglish;
    int32_t m_nWidth = 0, m_nQuoteWidth = 0, m_nTab = 0;
};

class CKinsokuPage : public CCustomizePage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20702;
    explicit CKinsokuPage(CustomizeData& data);
    bool DoDataExchange(bool save) override;
    void OnReset() override;
    QCheckBox* KinsokuBox() const { return m_pOn; }
    QLineEdit* StartEdit() const { return m_pStart; }

private:
    void UpdateEnabled();
    QCheckBox* m_pOn;
    QLineEdit *m_pStart, *m_pEnd;
};

// The no-split words and the highlighted words: one design, two lists.
class CWordListPage : public CCustomizePage {
    Q_OBJECT
public:
    // The flag is the only thing besides the id and caption that tells the two lists apart; both
    // run the same code.
    CWordListPage(uint32_t templateId, const char* caption, CustomizeData& data, bool highlight);
    bool DoDataExchange(bool save) override;

    QListWidget* List() const { return m_pList; }
    QCheckBox* EnableBox() const { return m_pEnable; }
    QPushButton* AddButton() const { return m_pAdd; }
    QPushButton* DeleteButton() const { return m_pDelete; }
    void OnAdd();
    void OnDelete();
    void Toggle(int row);
    int WordCount() const { return int(m_words.size()); }
    // The row is cast to size_t and not range-checked, so it must lie in 0 to WordCount() - 1; a
    // row of -1, as Qt gives for no current item, would become a huge index. The word is returned
    // as a copy and stays valid after the list changes.
    std::string WordAt(int row) const { return m_words[size_t(row)].first; }
    // The same row limits apply as for WordAt. What the number means depends on the list: an
    // enabled flag in one, a colour group in the other.
    int32_t StateAt(int row) const { return m_words[size_t(row)].second; }

protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Fill();
    void ShowRow(int row);
    void UpdateControls();
    void OnEdited(QListWidgetItem* item);

    bool m_bHighlight;
    // A limit in bytes, to match std::string::size(); a character outside ASCII can take several
    // bytes, so it is not a count of characters.
    size_t m_nMaxBytes;
    std::vector<std::pair<std::string, int32_t>> m_words;  // word and state (enabled flag or colour group)
    bool m_bEnable = true;
    QCheckBox* m_pEnable;
    QListWidget* m_pList;
    QPushButton *m_pAdd, *m_pDelete;
    QLabel* m_pHint;
    bool m_bFilling = false;
    bool m_bEditing = false;
};

class CFaceWrapPage : public CWordListPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20703;
    // IDD is a static constant, so it can be passed to the base before this object exists; false
    // picks the no-split list.
    explicit CFaceWrapPage(CustomizeData& data) : CWordListPage(IDD, "分割禁止単語", data, false) {}
};

class CHilitePage : public CWordListPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20704;
    // True picks the highlighted words.
    explicit CHilitePage(CustomizeData& data) : CWordListPage(IDD, "強調単語", data, true) {}
};

class CShowPage : public CCustomizePage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20705;
    explicit CShowPage(CustomizeData& data);
    bool DoDataExchange(bool save) override;
    void OnReset() override;
    QListWidget* AttributeList() const { return m_pAttributes; }
    QCheckBox* UnderlineBox() const { return m_pUnderline; }
    CSpinEdit* LineSpaceEdit() const { return m_pLineSpace; }
    QLabel* Preview() const { return m_pPreview; }
    void SetColour(bool background, QColor colour);

protected:
    bool OnInitDialog() override;

private:
    void Refresh();
    QListWidget* m_pAttributes;
    QCheckBox* m_pUnderline;
    QLineEdit* m_pQuoteMarks;
    CSpinEdit* m_pLineSpace;
    QLabel* m_pPreview;
    int32_t m_nLineSpace = 0;
};

class CFontPage : public CCustomizePage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20706;
    explicit CFontPage(CustomizeData& data);
    bool DoDataExchange(bool save) override;
    void OnReset() override;
    QLabel* Preview() const { return m_pPreview; }

private:
    QLabel* m_pPreview;
};

class CPrintPage : public CCustomizePage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20707;
    explicit CPrintPage(CustomizeData& data);
    bool DoDataExchange(bool save) override;
    void OnReset() override;

private:
    // Both arrays are sized by PRINT_VALUE_COUNT, so one index fits either, and a change to that
    // constant resizes them together. The braces start the pointers at null and the numbers at
    // zero.
    std::array<CSpinEdit*, PRINT_VALUE_COUNT> m_pMargins{};
    std::array<int32_t, PRINT_VALUE_COUNT> m_nMargins{};
    QLineEdit *m_pHeader, *m_pFooter;
    QLabel* m_pPreview;
};

// A page of switches, each a member of the document's settings (or of the
// copies of the process and the host block) with its reset value.
class CSwitchPage : public CCustomizePage {
    Q_OBJECT
public:
    // One row of the table. The label is a bare pointer that the struct does not copy, so its text
    // must outlive the page, as a string literal does.
    struct Switch {
        const char* label;
        // Finds the bool inside the data it is given, which lets one table reach members at any
        // depth. It is a plain function pointer, so a lambda without captures fits but one with
        // captures does not compile.
        bool* (*value)(CustomizeData& data);
        // An int because a bool has no room for the third case.
        int reset;  // 1 on, 0 off, -1 left as it is
    };
    CSwitchPage(uint32_t templateId, const char* caption, CustomizeData& data, std::vector<Switch> switches,
                bool withReset);
    bool DoDataExchange(bool save) override;
    void OnReset() override;
    // The index is not checked and must lie in 0 to Count() - 1.
    QCheckBox* Box(int index) const { return m_boxes[size_t(index)]; }
    int Count() const { return int(m_boxes.size()); }

protected:
    // Lets a derived page place further controls in the same layout as the switches.
    QVBoxLayout* Layout() const { return m_pLayout; }

private:
    std::vector<Switch> m_switches;
    std::vector<QCheckBox*> m_boxes;
    QVBoxLayout* m_pLayout;
};

class CLinkPage : public CSwitchPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20708;
    // There is no default base constructor, so this one must supply the switch table and the reset
    // choice; all other behaviour is inherited.
    explicit CLinkPage(CustomizeData& data);
};

class CLogPage : public CCustomizePage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20709;
    explicit CLogPage(CustomizeData& data);
    bool DoDataExchange(bool save) override;
    QLineEdit* PrefixEdit() const { return m_pPrefix; }
    QLabel* Example() const { return m_pExample; }
    // Takes 0, 1 or 2, one for each entry of m_pModes, without a range check.
    QRadioButton* ModeButton(int mode) const { return m_pModes[size_t(mode)]; }
    // Static, with the date passed in, so the result does not depend on a page's controls and can
    // be had without building a page.
    static std::string ExampleName(const std::string& prefix, int year, int month, int day);

private:
    void UpdateMode();
    void UpdateExample();
    std::array<QRadioButton*, 3> m_pModes{};
    QLineEdit *m_pFile, *m_pPrefix;
    QLabel *m_pFileLabel, *m_pPrefixLabel, *m_pExampleLabel, *m_pExample;
};

class CPathPage : public CCustomizePage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20710;
    explicit CPathPage(CustomizeData& data);
    bool DoDataExchange(bool save) override;
    bool OnKillActive() override;
    QLineEdit* DownloadEdit() const { return m_pDown; }
    QLineEdit* LogEdit() const { return m_pLog; }

private:
    QLineEdit *m_pDown, *m_pLog;
};

class CSoundPage : public CCustomizePage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20711;
    explicit CSoundPage(CustomizeData& data);
    bool DoDataExchange(bool save) override;
    bool OnKillActive() override;
    QCheckBox* EnableBox() const { return m_pEnable; }
    QListWidget* EventList() const { return m_pEvents; }
    QComboBox* FileBox() const { return m_pFiles; }
    QPushButton* TestButton() const { return m_pTest; }
    // Why the sounds cannot play, when they cannot (hidden otherwise).
    QLabel* ReasonLabel() const { return m_pReason; }
    void SelectEvent(int index);
    void StoreChoice();

protected:
    bool OnInitDialog() override;

private:
    void FillFiles();
    QCheckBox* m_pEnable;
    QLabel* m_pReason;
    QListWidget* m_pEvents;
    QComboBox* m_pFiles;
    QLabel* m_pFolder;
    QPushButton *m_pTest, *m_pBrowse;
    // -1 means no event is chosen, since 0 is already a valid index.
    int m_nEvent = -1;
};

class CMiscPage : public CSwitchPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20712;
    explicit CMiscPage(CustomizeData& data);
};

class CAdvancedPage : public CSwitchPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20713;
    explicit CAdvancedPage(CustomizeData& data);
    // This replaces the CSwitchPage version, as OnReset below does; the inherited switches are
    // handled only if the override calls the base one as well.
    bool DoDataExchange(bool save) override;
    void OnReset() override;
    CSpinEdit* IdleEdit() const { return m_pIdle; }
    CSpinEdit* TimeoutEdit() const { return m_pTimeout; }
    CSpinEdit* DelayEdit() const { return m_pDelay; }
    CSpinEdit* AheadEdit() const { return m_pAhead; }
    QLineEdit* CugEdit() const { return m_pCug; }

private:
    CSpinEdit *m_pIdle, *m_pTimeout, *m_pDelay, *m_pAhead;
    QLineEdit* m_pCug;
    int32_t m_nIdle = 0, m_nTimeout = 0, m_nDelay = 0, m_nAhead = 0;
};
