#pragma once
// The definitions sheet ("定義") over the copies of the document's records that
// the store hands it: reservation definitions, default templates, keyboard,
// the auto-delete rules and their defaults, pages 0 to 4.

#include "settings/MyPropertySheet.h"

struct DefinitionsSheetData;

class CDefinitionsSheet : public CMyPropertySheet {
    Q_OBJECT
public:
    CDefinitionsSheet(QWidget* parent, DefinitionsSheetData& data);
};

// Runs the sheet modally; IDOK or IDCANCEL, the last page in data.m_nStartPage.
int DoDefinitionsSheet(DefinitionsSheetData& data, QWidget* parent);
