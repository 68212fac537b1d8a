#pragma once
// Driving the program's sheets as the member would: every sheet the code under
// test opens (nested ones too) takes the next of the queued answers, each a
// function that acts on the shown sheet; a sheet still open after its answer
// is cancelled. Pictures of each page go into the build folder.

#include <QImage>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "settings/MyPropertySheet.h"

class SheetAnswers {
public:
    using Answer = std::function<void(CMyPropertySheet& sheet)>;
    SheetAnswers();
    ~SheetAnswers();
    void Queue(Answer answer) { m_answers.push_back(std::move(answer)); }
    int Run(CMyPropertySheet& sheet);
    size_t Left() const { return m_answers.size(); }
    int SheetsRun() const { return m_nRun; }

private:
    CMyPropertySheet::Runner m_previous;
    std::deque<Answer> m_answers;
    int m_nRun = 0;
};

// How the member goes through the new-user wizard: the data folder (when the
// wizard asks for one), the ID and password, the handle, the forums to add
// (those of the list clicked in it, then others typed by short name), then
// Finish.
struct NewUserAnswer {
    std::string id;
    std::string password;
    std::string handle;  // UTF-8, as typed
    std::string root;  // empty: the folder page's default
    std::vector<std::pair<std::string, std::string>> forums;  // short name, name (typed as another forum)
    std::string picturePrefix;  // pictures of each page when set
    bool finish = true;  // else Cancel on the last page
    std::vector<std::string> listed;  // short names clicked in the forum list, before the typed ones
};
SheetAnswers::Answer AnswerNewUserWizard(const NewUserAnswer& answer);

// Shows the sheet's pages one after another and saves a picture of each as
// prefix-N.png; true when every picture was written and drawn.
bool SavePagePictures(CMyPropertySheet& sheet, const std::string& prefix);

class QTreeWidget;
// A report list's texts of one column, top to bottom; the selected row or -1.
std::vector<std::string> ListColumn(const QTreeWidget& list, int column = 0);
int SelectedListRow(const QTreeWidget& list);

template <class T>
T* PageOf(CMyPropertySheet& sheet)
{
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        if (auto* page = dynamic_cast<T*>(sheet.GetPage(i)))
            return page;
    return nullptr;
}
