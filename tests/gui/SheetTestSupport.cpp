#include "SheetTestSupport.h"

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "settings/MyPropertyPage.h"

SheetAnswers::SheetAnswers()
{
    CMyPropertySheet::SetRunner([this](CMyPropertySheet& sheet) { return Run(sheet); });
}

SheetAnswers::~SheetAnswers()
{
    CMyPropertySheet::SetRunner(nullptr);
}

int SheetAnswers::Run(CMyPropertySheet& sheet)
{
    ++m_nRun;
    if (m_answers.empty()) {
        ADD_FAILURE() << "a sheet was opened that the test did not expect: " << sheet.windowTitle().toStdString();
        return IDCANCEL;
    }
    Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    return AnswerDialog(sheet, [&] { answer(sheet); });
}

bool SavePagePictures(CMyPropertySheet& sheet, const std::string& prefix)
{
    bool ok = true;
    const int active = sheet.GetActiveIndex();
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        if (!sheet.IsWizardMode())
            sheet.SetActivePage(i);
        else if (i != sheet.GetActiveIndex())
            continue;
        const QImage picture = Snapshot(sheet);
        ok = ok && DrawnShare(picture) > 0.001 &&
             picture.save(OutputPath((prefix + "-" + std::to_string(i) + ".png").c_str()));
    }
    if (!sheet.IsWizardMode() && active >= 0)
        sheet.SetActivePage(active);
    return ok;
}
