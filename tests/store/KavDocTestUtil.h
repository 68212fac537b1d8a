#pragma once
// Fixtures of the document tests: a scratch data root and profile folder with
// test UI services, and a list-file store that keeps "files" in memory, can
// fail its writes and notices a load and a save of one list at the same time.

#include "framework/AppState.h"
#include "framework/MessageTable.h"
#include "framework/WorkerThread.h"
#include "framework/TestUiServices.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "platform/Thread.h"
#include "store/KavDoc.h"
#include "store/ListFileStore.h"
#include "store/PathUtil.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

inline std::string Sjis(const char* utf8)
{
    return Utf8ToCp932(utf8);
}

inline void WriteTextFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A data root and a profile folder of their own, the application pointing at
// them, and test UI services that answer every box.
class DocFolderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/velumin-doc-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        m_root = m_dir + "/data";
        ASSERT_EQ(::mkdir(m_root.c_str(), 0700), 0);
        m_oldProfile = CProfile::Instance().GetFolder();
        CProfile::Instance().SetFolder(m_dir + "/profile");
        m_oldBase = GetApp().GetBasePath();
        GetApp().SetBasePath(m_root);
        GetApp().SetPassword("pass1234");
        GetApp().m_bOpenFromCommandLine = false;
    }
    void TearDown() override
    {
        GetApp().SetBasePath(m_oldBase);
        GetApp().ClearPassword();
        CProfile::Instance().SetFolder(m_oldProfile);
        SetUserFolderString({});
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    std::string DocPath(const std::string& id) const { return m_root + "/" + id + "/" + id + ".KAV"; }
    std::string MemberFolder(const std::string& id) const { return m_root + "/" + id; }

    CTestUiScope m_scope;
    std::string m_dir;
    std::string m_root;
    std::string m_oldBase;
    std::filesystem::path m_oldProfile;
};

// "Files" kept in memory: a file holds one number, which a load puts into the
// header item's m_nValue and a save takes from it, and, once saved, the list in
// its archive form, which a load reads back.
class FakeListFileStore : public IListFileStore {
public:
    CItemArray::LoadResult Load(CItemArray& list, const std::string& path, CItem* owner) override
    {
        Enter(path);
        list.RemoveAll();
        list.SetOwner(owner);
        CItemArray::LoadResult result = CItemArray::LOAD_NO_FILE;
        int32_t value = 0;
        std::vector<uint8_t> bytes;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_damaged.count(path) != 0) {
                result = CItemArray::LOAD_DAMAGED;
            } else if (m_files.count(path) != 0) {
                result = CItemArray::LOAD_OK;
                value = m_files[path];
                bytes = m_bytes[path];
            }
            ++m_loads[path];
        }
        if (m_delayMs > 0)
            SleepMs(m_delayMs);
        if (result == CItemArray::LOAD_OK && !bytes.empty()) {
            CArchive ar = CArchive::ForLoading(std::move(bytes));
            list.Serialize(ar);
            list.SetOwner(owner);
            list.m_bModified = 0;
        } else if (result == CItemArray::LOAD_OK) {
            AddListHeader(list, GetFileNameOfPath(path), owner);
            list.GetItem(0)->m_nValue = value;
            list.m_bModified = 0;
        }
        Leave(path);
        return result;
    }
    bool Save(CItemArray& list, const std::string& path) override
    {
        Enter(path);
        if (m_delayMs > 0)
            SleepMs(m_delayMs);
        bool ok = !m_failSaves.load();
        CArchive ar = CArchive::ForStoring();
        if (ok)
            list.Serialize(ar);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_saveAttempts[path];
            if (ok) {
                m_files[path] = list.GetItem(0)->m_nValue;
                std::vector<CItem> items;
                for (int32_t i = 0; i < list.GetCount(); ++i)
                    items.push_back(*list.GetItem(i));
                m_saved[path] = std::move(items);
                m_bytes[path] = ar.TakeBytes();
            }
        }
        Leave(path);
        return ok;
    }

    void AddFile(const std::string& path, int32_t value = 0)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files[path] = value;
    }
    void MarkDamaged(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_damaged.insert(path);
    }
    int32_t FileValue(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_files.count(path) != 0 ? m_files[path] : -1;
    }
    int SaveAttempts(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_saveAttempts[path];
    }
    int Loads(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_loads[path];
    }
    std::vector<CItem> Saved(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_saved[path];
    }

    std::atomic<bool> m_failSaves{false};
    std::atomic<bool> m_overlapSeen{false};  // a load and a save (or two loads) of one list at once
    uint32_t m_delayMs = 0;

private:
    void Enter(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_active[path]++ > 0)
            m_overlapSeen = true;
    }
    void Leave(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_active[path];
    }

    std::mutex m_mutex;
    std::map<std::string, int32_t> m_files;
    std::set<std::string> m_damaged;
    std::map<std::string, int> m_active;
    std::map<std::string, int> m_saveAttempts;
    std::map<std::string, int> m_loads;
    std::map<std::string, std::vector<CItem>> m_saved;
    std::map<std::string, std::vector<uint8_t>> m_bytes;  // a saved list in its archive form
};

// A document whose user folder is a scratch folder, without opening a member.
class ScratchDocFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/velumin-lists-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        SetUserFolderString(m_dir + "/");
        m_doc = std::make_unique<CKavDoc>();
        m_doc->SetListFileStore(&m_files);
    }
    void TearDown() override
    {
        m_doc.reset();
        SetUserFolderString({});
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    std::string PathOf(const std::string& name) const { return m_dir + "/" + name; }
    void Touch(const std::string& name) const { WriteTextFile(PathOf(name), "x"); }

    CTestUiScope m_scope;
    FakeListFileStore m_files;
    std::string m_dir;
    std::unique_ptr<CKavDoc> m_doc;
};

// A worker's context on the test's UI thread whose page keeps the percentages
// it was sent, with a cancel event set or clear from the start.
struct ProgressRecorder {
    ProgressRecorder(CMessageQueue& queue, bool cancelled)
        : cancel(true, cancelled),
          page(queue,
               [this](uint32_t message, WPARAM, LPARAM lParam) {
                   if (message == WM_KAV_WORKPROGRESS)
                       percentages.push_back(static_cast<int>(lParam));
                   return LRESULT{0};
               }),
          context(&queue, &page, &cancel)
    {
    }

    std::vector<int> percentages;
    CEvent cancel;
    CHandlerWnd page;
    CWorkerContext context;
};
