/*
 * Passes the store's desktop requests to the installed IShellServices object and its message boxes
 * to the application's UI services, with a fallback where either is absent. Each function loads
 * the service pointer once into a local, so the null check and the call use the same object. The
 * modifier texts and the temporary folder are process-wide, each behind its own mutex.
 * InitKeyNames fills the texts that GetAccelKeyText puts together, and CreateTempCopy builds on
 * GetPrivateTempFolder and OpenWithShell.
 */
#include "store/ShellServices.h"

#include "framework/AppState.h"
#include "res/StringTable.h"

#include "store/PathUtil.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

constexpr uint32_t MSG_CANNOT_OPEN_FILE = 1105;
constexpr uint32_t MSG_BROKEN_ATTACHMENT = 1148;
constexpr int DEFAULT_WHEEL_LINES = 3;
constexpr uint32_t VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18;
constexpr uint32_t VK_NAMED_LIMIT = 146;
constexpr uint32_t ACCELERATOR_TABLE_ID = 102;

// The atomic covers only the pointer. The object behind it must stay alive while a call on it may
// still run.
std::atomic<IShellServices*> g_services{nullptr};

struct KeyNames {
    std::mutex mutex;
    std::string alt = "Alt+", ctrl = "Ctrl+", shift = "Shift+";
};

KeyNames& Names()
{
    static KeyNames names;
    return names;
}

}  // namespace

void SetShellServices(IShellServices* services) { g_services = services; }

IShellServices* GetShellServices() { return g_services; }

int ShowMessageBoxIndirect(uint32_t textId, uint32_t style, uint32_t iconId)
{
    CUiServices* ui = GetApp().m_pUiServices;
    if (!ui)
        return IDCANCEL;
    MessageBoxRequest request;
    request.textId = textId;
    request.style = style;
    request.iconId = iconId;
    request.text = LoadString(textId);
    const int answer = ui->Show(std::move(request));
    // An answer of 0 becomes IDCANCEL, so callers never see 0.
    return answer == 0 ? IDCANCEL : answer;
}

int ShowMessageBoxId(uint32_t textId, uint32_t style, uint32_t iconId)
{
    // Only the low 16 bits name the string: 0x1047C shows text 1148.
    return ShowMessageBoxIndirect(textId & 0xFFFFu, style, iconId);
}

void OpenWithShell(const std::string& path, const std::string& folder)
{
    IShellServices* s = g_services;
    if (!s || !s->OpenWithShell(path, folder))
        ShowMessageBoxId(MSG_CANNOT_OPEN_FILE, MB_ICONEXCLAMATION, 0);
}

void ShellExecuteAsync(const std::string& path)
{
    IShellServices* s = g_services;
    // A failed start is reported by the implementation, so a message here is needed only without
    // services.
    if (s)
        s->OpenWithShellAsync(path);
    else
        ShowMessageBoxId(MSG_CANNOT_OPEN_FILE, MB_ICONEXCLAMATION, 0);
}

int DeleteToRecycleBin(const std::string& path)
{
    IShellServices* s = g_services;
    return s ? s->DeleteToRecycleBin(path) : -1;
}

std::string BrowseForFile(const std::string& fileName, std::string& saveFolder)
{
    IShellServices* s = g_services;
    if (!s)
        return std::string();
    std::string start = saveFolder;
    // One trailing separator is dropped, so "/home/x/" starts in "/home/x"; a lone "/" stays as
    // the root.
    if (start.size() > 1 && (start.back() == '/' || start.back() == '\\'))
        start.pop_back();
    std::string chosen = s->BrowseForSaveFile(fileName, start);
    // A cancelled dialog leaves the remembered folder as it was.
    if (!chosen.empty())
        saveFolder = GetFolderOfPath(chosen);
    return chosen;
}

std::string GetPrivateTempFolder()
{
    static std::mutex mutex;
    static std::string folder;
    std::lock_guard<std::mutex> lock(mutex);
    std::error_code ec;
    // The folder is checked on each call, so one removed while the program runs is replaced by a
    // new one.
    if (!folder.empty() && std::filesystem::is_directory(folder, ec))
        return folder;
    folder.clear();
    // The shared temporary folder is open to every user: a name of our own made
    // with mkdtemp keeps others from placing files or links where copies go.
    std::string tmpl = (std::filesystem::temp_directory_path(ec) / "velumin-XXXXXX").string();
    if (ec)
        tmpl = "/tmp/velumin-XXXXXX";
    // mkdtemp writes the final name over the X characters in place, hence the writable buffer. On
    // failure folder stays empty and the next call tries again.
    if (::mkdtemp(tmpl.data()))
        folder = tmpl;
    return folder;
}

std::string CreateTempCopy(std::string_view fileName, const std::function<bool(const std::string& path)>& decodeToFile)
{
    const std::string folder = GetPrivateTempFolder();
    std::string path;
    if (!folder.empty()) {
        // The name comes with the mail: only its last part counts, in our
        // folder, in the UTF-8 of the viewer that opens it.
        path = MakeNumberedFileName(MakeOutsideChildPath(folder, fileName));
    }
    // The empty path is tested first, so decodeToFile is never called without a target.
    if (path.empty() || !decodeToFile(path)) {
        ShowMessageBoxId(MSG_BROKEN_ATTACHMENT, MB_ICONEXCLAMATION, 0);
        return std::string();
    }
    // The path is returned even if no viewer could be started; OpenWithShell has then shown its
    // own message.
    OpenWithShell(path, folder);
    return path;
}

std::string GetKeyName(uint32_t virtualKey)
{
    IShellServices* s = g_services;
    std::string name = s ? s->GetKeyName(virtualKey) : std::string();
    if (name.size() > 31)
        name.resize(31);
    return name;
}

void InitKeyNames()
{
    KeyNames& k = Names();
    // The lock is held while the shell is asked for names, so an implementation's GetKeyName must
    // not call back into InitKeyNames or GetAccelKeyText: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(k.mutex);
    // Without a keyboard layout to ask, the English names stand.
    if (std::string n = GetKeyName(VK_MENU); !n.empty())
        k.alt = n + "+";
    if (std::string n = GetKeyName(VK_CONTROL); !n.empty())
        k.ctrl = n + "+";
    if (std::string n = GetKeyName(VK_SHIFT); !n.empty())
        k.shift = n + "+";
}

std::string GetAccelKeyText(const AccelEntry& entry)
{
    KeyNames& k = Names();
    std::string text;
    {
        std::lock_guard<std::mutex> lock(k.mutex);
        if (entry.fVirt & FALT)
            text += k.alt;
        if (entry.fVirt & FCONTROL)
            text += k.ctrl;
        if (entry.fVirt & FVIRTKEY) {
            // Returns nothing at all, even if Alt or Ctrl text was already added.
            if (entry.key >= VK_NAMED_LIMIT || entry.key == VK_SHIFT || entry.key == VK_CONTROL || entry.key == VK_MENU)
                return std::string();
            // Shift is named only for virtual keys. Flags 0x0D with key 116 give "Ctrl+Shift+" and
            // then the name of that key.
            if (entry.fVirt & FSHIFT)
                text += k.shift;
        }
    }
    // The lock is released by now, so the shell is asked for the key's name outside it.
    if (entry.fVirt & FVIRTKEY)
        text += GetKeyName(entry.key);
    else
        text += static_cast<char>(entry.key & 0xFF);
    return text;
}

int32_t CopyAccelerators(std::vector<AccelEntry>& table)
{
    IShellServices* s = g_services;
    table = s ? s->LoadAccelerators(ACCELERATOR_TABLE_ID) : std::vector<AccelEntry>();
    return static_cast<int32_t>(table.size());
}

int GetMouseScrollLines()
{
    IShellServices* s = g_services;
    const int lines = s ? s->GetWheelScrollLines() : DEFAULT_WHEEL_LINES;
    // Zero or a negative setting also gives the default, so callers can count on at least one
    // line.
    return lines > 0 ? lines : DEFAULT_WHEEL_LINES;
}
