#pragma once
// The connection sheet ("接続方法"): the access points, the dialling location
// and redial. It works on copies; OK hands them to the program's connection
// settings and writes them to the profile, Cancel leaves everything as it was.

#include <string>

#include "settings/MyPropertySheet.h"

class CAPList;
class CPlaceSettings;
class CRedialPage;

class CHowToConnectSheet : public CMyPropertySheet {
    Q_OBJECT
public:
    CHowToConnectSheet(QWidget* parent, int startPage);

    // The location's texts as being edited (the access-point pages dial with them).
    std::string m_strPlaceAreaCode;
    std::string m_strPrefixCode;

    CAPList* ListPage() const { return m_pList; }
    CPlaceSettings* PlacePage() const { return m_pPlace; }
    CRedialPage* RedialPage() const { return m_pRedial; }

private:
    CAPList* m_pList;
    CPlaceSettings* m_pPlace;
    CRedialPage* m_pRedial;
};

// Runs the connection sheet on the program's connection settings; its result,
// or IDCANCEL at once when the sheet (or another guarded sheet) is open.
int DoConnectionSheet(QWidget* parent);

// The one sheet of the guarded kind that may be open at a time (the connection
// sheet, the password change and the like).
bool IsGuardedSheetOpen();
class SheetGuard {
public:
    SheetGuard();
    ~SheetGuard();
    SheetGuard(const SheetGuard&) = delete;
    SheetGuard& operator=(const SheetGuard&) = delete;
    bool Acquired() const { return m_bAcquired; }

private:
    bool m_bAcquired;
};
