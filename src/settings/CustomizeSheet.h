#pragma once
// The customise sheet ("ｶｽﾀﾏｲｽﾞ"): thirteen pages over copies of the member's
// settings and of the process-wide values the document file carries (wrap and
// kinsoku rules, fonts, text colours, print layout, view options). Only OK
// takes the copies back; the page that was open is remembered either way.

#include <cstdint>
#include <string>

#include "store/HostSessionBlock.h"
#include "store/KavDocSettings.h"
#include "store/ProcessSettings.h"
#include "store/TextColours.h"
#include "settings/MyPropertySheet.h"

class CKavDoc;

// What the pages edit.
struct CustomizeData {
    CKavDocSettings m_doc;
    CProcessSettings m_process;
    TextColours m_colours;
    uint32_t m_nIdleTime = 800;      // ms
    uint32_t m_nTimeoutSeconds = 120;
    uint32_t m_nDelayAfterCr = 0;    // ms
    uint32_t m_nSendAhead = 0;       // lines
    bool m_bLowerCaseFileNames = true;
    // The process's view switches, as the pages' check boxes hold them.
    bool m_bSmoothScroll = false;
    bool m_bEnableMButton = false;
    bool m_bEnablePlaceTip = true;
    std::string m_strSoundFolder;    // where the sound page starts: the program folder

    void Take(const CKavDoc& doc);
    // Back into the document and the process; false when the member declined
    // to move the downloaded files to a changed download folder (the folder is
    // stored either way).
    void Apply(CKavDoc& doc) const;
};

class CCustomizeSheet : public CMyPropertySheet {
    Q_OBJECT
public:
    CCustomizeSheet(QWidget* parent, int startPage, CustomizeData& data);
    CustomizeData& Data() { return m_data; }

private:
    CustomizeData& m_data;
};

inline constexpr int CUSTOMIZE_PAGE_COUNT = 13;
inline constexpr int CUSTOMIZE_PRINT_PAGE = 6;

// What OK runs after the values are stored and before the views redraw: the
// shell's, which makes the text views' and trees' fonts anew from them.
using ViewLookMaker = void (*)();
void SetCustomizeViewLook(ViewLookMaker make);

// The document's customise operation: -1 opens the page that was open when
// the sheet last closed (for this document), another value that page.
int DoCustomize(CKavDoc& doc, int startPage, QWidget* parent);
