/*
 * Lets a test answer property sheets that would otherwise wait for a person. While a SheetAnswers
 * object lives, its runner replaces the one the sheets had; every sheet run in that time takes the
 * next queued answer, which works the sheet while AnswerDialog has it open. Answers are used in
 * the order they were queued, so they must be there before the code that opens the sheet.
 * AnswerNewUserWizard makes such an answer for a whole walk through the wizard, and the remaining
 * helpers save pictures of pages and read lists.
 */
#include "SheetTestSupport.h"

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include <QCheckBox>
#include <algorithm>
#include <functional>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "settings/MyPropertyPage.h"
#include "settings/NewForum.h"
#include "settings/NewUserPages.h"
#include "settings/NewUserWizard.h"

// The former runner is saved before the new one replaces it. The new one holds this object's
// address, so the object must stay where it is; nested objects must go in reverse order for the
// right runner to come back.
SheetAnswers::SheetAnswers() : m_previous(CMyPropertySheet::GetRunner())
{
    CMyPropertySheet::SetRunner([this](CMyPropertySheet& sheet) { return Run(sheet); });
}

SheetAnswers::~SheetAnswers()
{
    CMyPropertySheet::SetRunner(m_previous);
}

int SheetAnswers::Run(CMyPropertySheet& sheet)
{
    ++m_nRun;
    // A sheet nobody expected fails the test but is answered with IDCANCEL, so the run goes on
    // instead of hanging. It is counted in m_nRun all the same.
    if (m_answers.empty()) {
        ADD_FAILURE() << "a sheet was opened that the test did not expect: " << sheet.windowTitle().toStdString();
        return IDCANCEL;
    }
    // Taken off the queue before it runs, so that a sheet opened from within this answer gets the
    // next one and not the same again.
    Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    return AnswerDialog(sheet, [&] { answer(sheet); });
}

bool SavePagePictures(CMyPropertySheet& sheet, const std::string& prefix)
{
    bool ok = true;
    const int active = sheet.GetActiveIndex();
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        // An ordinary sheet is turned to every page in order. A wizard is not moved, so only its
        // current page is saved, under that page's index.
        if (!sheet.IsWizardMode())
            sheet.SetActivePage(i);
        else if (i != sheet.GetActiveIndex())
            continue;
        const QImage picture = Snapshot(sheet);
        // After a first failure the rest of the condition is skipped: the remaining pages are
        // still shown, but no more pictures are saved.
        ok = ok && DrawnShare(picture) > 0.001 &&
             picture.save(OutputPath((prefix + "-" + std::to_string(i) + ".png").c_str()));
    }
    // Puts back the page that was in front, so that the caller's next steps find the sheet as it
    // was.
    if (!sheet.IsWizardMode() && active >= 0)
        sheet.SetActivePage(active);
    return ok;
}

namespace {

// An empty prefix means that no pictures are wanted and counts as success. The number n goes up
// only for a picture that has something drawn on it, so a blank one uses up no file name.
bool SavePicture(CMyPropertySheet& sheet, const std::string& prefix, int& n)
{
    if (prefix.empty())
        return true;
    const QImage picture = Snapshot(sheet);
    return DrawnShare(picture) > 0.001 && picture.save(OutputPath((prefix + "-" + std::to_string(n++) + ".png").c_str()));
}

}  // namespace

SheetAnswers::Answer AnswerNewUserWizard(const NewUserAnswer& a)
{
    // Holds its own copy of the answer data, because it runs only later, when the caller's object
    // may be gone.
    return [a](CMyPropertySheet& sheet) {
        auto* wizard = dynamic_cast<CNewUserWizard*>(&sheet);
        ASSERT_NE(wizard, nullptr);
        int n = 0;
        // Goes on from whichever page is shown.
        if (dynamic_cast<CNewUser*>(sheet.GetActivePage())) {
            EXPECT_TRUE(SavePicture(sheet, a.picturePrefix, n));
            sheet.PressNext();
        }
        if (auto* base = dynamic_cast<CNewUserBase*>(sheet.GetActivePage())) {
            if (!a.root.empty())
                base->PathEdit()->setText(QString::fromStdString(a.root));
            EXPECT_TRUE(SavePicture(sheet, a.picturePrefix, n));
            sheet.PressNext();
        }
        auto* id = dynamic_cast<CNewUserID*>(sheet.GetActivePage());
        ASSERT_NE(id, nullptr);
        id->IdEdit()->setText(QString::fromStdString(a.id));
        id->PasswordEdit()->setText(QString::fromStdString(a.password));
        id->ConfirmEdit()->setText(QString::fromStdString(a.password));
        EXPECT_TRUE(SavePicture(sheet, a.picturePrefix, n));
        sheet.PressNext();
        auto* handle = dynamic_cast<CNewUserHandleName*>(sheet.GetActivePage());
        ASSERT_NE(handle, nullptr);
        if (!a.handle.empty()) {
            handle->HandleEdit()->setText(QString::fromStdString(a.handle));
            // setText() does not emit textEdited, which Qt keeps for changes made by the user, so
            // it is emitted here to have the page treat the name as typed.
            emit handle->HandleEdit()->textEdited(handle->HandleEdit()->text());
        }
        EXPECT_TRUE(SavePicture(sheet, a.picturePrefix, n));
        sheet.PressNext();  // the document is made here
        bool firstVisit = true;
        // One round per forum: tick the box on the offer page, choose the forum, pass the page
        // after it and come back to the offer. A failed ASSERT in here leaves only this lambda;
        // the wizard's answer goes on behind it.
        const auto addForum = [&](const std::function<void(CNewForum&)>& choose) {
            auto* add = dynamic_cast<CNewUserAddForum*>(sheet.GetActivePage());
            ASSERT_NE(add, nullptr);
            // Checked on the first visit only, so that leaving it goes to the end.
            EXPECT_EQ(add->AddForumBox()->isChecked(), firstVisit);
            EXPECT_FALSE(sheet.BackButton()->isEnabled());
            firstVisit = false;
            add->AddForumBox()->setChecked(true);
            sheet.PressNext();
            auto* forum = dynamic_cast<CNewForum*>(sheet.GetActivePage());
            ASSERT_NE(forum, nullptr);
            choose(*forum);
            EXPECT_TRUE(SavePicture(sheet, a.picturePrefix, n));
            sheet.PressNext();
            EXPECT_TRUE(SavePicture(sheet, a.picturePrefix, n));
            sheet.PressNext();  // inserted; back to the offer
        };
        for (const std::string& code : a.listed)
            addForum([&](CNewForum& forum) {
                // Column 1 has the codes, in the order of the top-level items, so the position
                // found is also the item's index: the third code belongs to topLevelItem(2).
                const std::vector<std::string> codes = ListColumn(*forum.List(), 1);
                const auto row = std::find(codes.begin(), codes.end(), code);
                ASSERT_NE(row, codes.end()) << code << " is not in the forum list";
                forum.List()->setCurrentItem(forum.List()->topLevelItem(int(row - codes.begin())));
            });
        for (const auto& [code, name] : a.forums)
            addForum([&](CNewForum& forum) { ASSERT_TRUE(forum.TakeOtherForum(code, name)); });
        auto* add = dynamic_cast<CNewUserAddForum*>(sheet.GetActivePage());
        ASSERT_NE(add, nullptr);
        // Needed when no forum was asked for: the box is ticked on the first visit, and Next would
        // then lead to the forum choice instead of the last page.
        add->AddForumBox()->setChecked(false);
        EXPECT_TRUE(SavePicture(sheet, a.picturePrefix, n));
        sheet.PressNext();
        ASSERT_NE(dynamic_cast<CNewUserFinish*>(sheet.GetActivePage()), nullptr);
        EXPECT_FALSE(sheet.BackButton()->isEnabled());
        EXPECT_TRUE(SavePicture(sheet, a.picturePrefix, n));
        if (a.finish)
            sheet.PressFinish();
        else
            sheet.PressCancel();
    };
}

// Reads top-level items only, so the position in the result is the row number.
std::vector<std::string> ListColumn(const QTreeWidget& list, int column)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        texts.push_back(list.topLevelItem(i)->text(column).toStdString());
    return texts;
}

// Gives -1 when nothing is selected, and the first item of the selection when there are several.
int SelectedListRow(const QTreeWidget& list)
{
    const QList<QTreeWidgetItem*> rows = list.selectedItems();
    return rows.isEmpty() ? -1 : list.indexOfTopLevelItem(rows.first());
}
