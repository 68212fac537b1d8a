// A place of 100,000 entries in the browser: choosing the place and then its
// last entry (the list loaded from its file, the subject tree built and the
// entry shown, the first screen painted), beside loading the same list from
// the same file with the store alone. Both sides start from an empty cache,
// so both read the same bytes. Medians of several runs; offscreen.

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mailtext/ComDoc.h"
#include "platform/Codepage.h"
#include "shell/PlaceView.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/StoreDocument.h"

namespace {

constexpr int kEntries = 100000;
constexpr int kRuns = 7;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Messages with a comment under every tenth, as a busy room holds them.
void FillRoom(CKavDoc& doc, int32_t room)
{
    CItemArray* list = doc.LoadContents2(doc.GetItem(room));
    const std::string body = Utf8ToCp932("本文の一行目\r\n二行目\r\n");
    list->OpenDataFile(0);
    int32_t last = 0;
    for (int i = 1; i < kEntries; ++i) {
        const int64_t offset = list->GetDataPosition();
        list->WriteDataText(body);
        const int32_t parent = i % 10 == 0 ? last : 0;
        const std::string title = Utf8ToCp932("発言 ") + std::to_string(i);
        const int32_t at = list->InsertItemEx(parent, i, static_cast<int32_t>(offset), "ABC00001", title.c_str(),
                                              KIND_MESSAGE, 2, 0, "ABC00001", "name", 0, 0);
        list->GetItem(at)->m_nLength = static_cast<int32_t>(body.size());
        if (parent == 0)
            last = at;
    }
    list->CloseDataFile();
    list->m_bModified = 1;
    doc.SaveContents(list);
    doc.ReleaseContents(list);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    char dir[] = "/tmp/velumin-bench-browser-XXXXXX";
    if (::mkdtemp(dir) == nullptr)
        return 1;
    SetUserFolderString(std::string(dir) + "/");
    CComDoc::InstallMaker();
    auto doc = std::make_unique<CKavDoc>();
    SetStoreDocument(doc.get());
    CItemArray& tree = *doc->GetPlaceTree();
    tree.InsertItem(-1, 0, 0, "TOP", "KAVEX SERVE", KIND_ROOT, 0);
    const int32_t other = tree.InsertItem(0, 0, 0, "", "folder", KIND_FOLDER, 0);
    const int32_t room = tree.InsertItem(0, 1, 0, "FABC", "room", KIND_CONFERENCE_ROOM, 0);
    FillRoom(*doc, room);

    std::vector<double> store, browser;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        CItemArray* list = doc->LoadContentsByIndex(room, false);
        const int32_t count = list->GetCount();
        doc->ReleaseContents(list);
        store.push_back(t.nsecsElapsed() / 1e6);
        if (count != kEntries)
            std::fprintf(stderr, "the list holds %d entries\n", count);
    }
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    auto* frame = new CSplitterFrame(*doc);
    area.addSubWindow(frame);
    frame->show();
    QCoreApplication::processEvents();
    for (int run = 0; run < kRuns; ++run) {
        frame->GetPlaceView()->SelectItem(other);  // the room's list goes back
        QCoreApplication::processEvents();
        if (doc->GetCachedListCount() != 0)
            std::fprintf(stderr, "the list was still cached\n");
        QElapsedTimer t;
        t.start();
        frame->GetPlaceView()->SelectItem(room);
        const bool shown = frame->GetSubView()->SelectMessage(kEntries - 1);
        frame->repaint();
        QCoreApplication::processEvents();
        browser.push_back(t.nsecsElapsed() / 1e6);
        if (!shown || frame->GetCurrentIndex() != kEntries - 1)
            std::fprintf(stderr, "the last entry was not shown\n");
    }
    delete frame;
    SetStoreDocument(nullptr);
    doc.reset();
    std::system((std::string("rm -rf '") + dir + "'").c_str());
    const double s = Median(store), b = Median(browser);
    std::printf("place of %d entries, medians of %d runs\n", kEntries, kRuns);
    std::printf("  store alone: load the list                    %8.1f ms\n", s);
    std::printf("  browser: choose the place, show the last entry %8.1f ms (%.2fx)\n", b, b / s);
    return 0;
}
