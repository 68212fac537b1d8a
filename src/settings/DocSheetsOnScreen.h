#pragma once
// The document's sheets that the store and the patrol open through IDocSheets,
// on the screen.

#include "store/DocSheets.h"

class QWidget;

class CDocSheetsOnScreen : public IDocSheets {
public:
    void SetParent(QWidget* parent) { m_pParent = parent; }
    // Nobody could answer a sheet: every sheet is cancelled at once.
    void SetUnattended(bool unattended) { m_bUnattended = unattended; }

    int RunDefinitionsSheet(DefinitionsSheetData& data) override;
    int RunConnectionSheet() override;
    int RunConfirmSheet(ConfirmSheetData& data) override;
    int RunFileCheckSheet(CKavDoc& doc) override;
    int RunImportSheet(CKavDoc& doc, int32_t place, bool canOnePlace, int32_t folder) override;
    int RunChangePasswordDialog(ChangePasswordRequest& request) override;
    int RunConfirmPasswordDialog(std::string& text) override;
    int RunReservationPatternDialog(CKavDoc& doc) override;
    int RunMailAssistantSheet(MailAssistantSheetData& data) override;

private:
    QWidget* m_pParent = nullptr;
    bool m_bUnattended = false;
};
