#pragma once
// The definitions sheet ("定義") over the copies of the document's records that
// the store hands it. Of its five pages (reservations, default templates,
// keyboard, the auto-delete rules and their defaults) the two auto-delete
// pages are built; the page numbers stay those of the whole sheet (3 and 4),
// so that the page the member left is remembered the same way once the
// others come.

#include "settings/MyPropertySheet.h"

struct DefinitionsSheetData;

class CDefinitionsSheet : public CMyPropertySheet {
    Q_OBJECT
public:
    static constexpr int FIRST_BUILT_PAGE = 3;

    CDefinitionsSheet(QWidget* parent, DefinitionsSheetData& data);
    // The whole sheet's number of the page that was active when it closed.
    int GetDefinitionsPage() const;
};

// Runs the sheet modally; IDOK or IDCANCEL, the last page in data.m_nStartPage.
int DoDefinitionsSheet(DefinitionsSheetData& data, QWidget* parent);
