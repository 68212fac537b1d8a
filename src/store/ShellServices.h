#pragma once
// What the store's shared functions need of the shell and the desktop (message
// boxes go through the UI services of the application object): opening files with the desktop's handler, the trash, the save-file
// dialog, key names and the wheel setting. The shell installs its
// implementation at start-up; until then (and in tests without one) every call
// gives the quiet answer named below, so the store never needs a window.

#include "framework/UiServices.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Accelerator flags of an accelerator entry.
inline constexpr uint8_t FVIRTKEY = 0x01;
inline constexpr uint8_t FSHIFT = 0x04;
inline constexpr uint8_t FCONTROL = 0x08;
inline constexpr uint8_t FALT = 0x10;

// One entry of a keyboard accelerator table (6 bytes in the stored form).
struct AccelEntry {
    uint8_t fVirt = 0;
    uint16_t key = 0;
    uint16_t cmd = 0;
};

class IShellServices {
public:
    virtual ~IShellServices() = default;
    // Opens the file with the desktop's handler in folder (may be empty) and
    // keeps the started process with the path in the application's list of
    // opened files. false when it could not be started.
    virtual bool OpenWithShell(const std::string& path, const std::string& folder) = 0;
    // The same without waiting for the start (a slow browser start must not
    // block the window); the implementation reports a failure with message 1105.
    virtual void OpenWithShellAsync(const std::string& path) = 0;
    // Moves the file or folder to the desktop's trash; 0 on success.
    virtual int DeleteToRecycleBin(const std::string& path) = 0;
    // A save-file dialog for fileName starting in startFolder (read-only hidden,
    // overwrite asked, filter string 1078, title string 1103); the chosen path,
    // empty when cancelled.
    virtual std::string BrowseForSaveFile(const std::string& fileName, const std::string& startFolder) = 0;
    // An open-file dialog for an existing file starting in startFolder
    // (read-only hidden, filter string 1078, title string 1104); the chosen
    // path, empty when cancelled (and without a desktop).
    virtual std::string BrowseForOpenFile(const std::string& startFolder) { return {}; }
    // The name of a virtual key in the user's keyboard layout (at most 31
    // characters; empty when it has none). For the keys 33 to 46 and 91 to 93
    // the extended-key name is tried first, then the plain one.
    virtual std::string GetKeyName(uint32_t virtualKey) = 0;
    // The program's built-in accelerator table (resource 102 of the main window).
    virtual std::vector<AccelEntry> LoadAccelerators(uint32_t tableId) = 0;
    // Lines per wheel notch.
    virtual int GetWheelScrollLines() = 0;
};

// The implementation in use, or none (nullptr). Not owned.
void SetShellServices(IShellServices* services);
IShellServices* GetShellServices();

// Through the application's UI services; without them IDCANCEL (nothing was
// confirmed). A non-zero icon id shows that icon instead of the style's.
int ShowMessageBoxIndirect(uint32_t textId, uint32_t style, uint32_t iconId);
int ShowMessageBoxId(uint32_t textId, uint32_t style, uint32_t iconId);

// Message 1105 when the file could not be opened.
void OpenWithShell(const std::string& path, const std::string& folder);
void ShellExecuteAsync(const std::string& path);
// Non-zero (failure) without shell services.
int DeleteToRecycleBin(const std::string& path);
// The save dialog for an attachment; remembers the chosen folder in
// saveFolder (the member's m_szSaveEnclosurePath). Empty when cancelled.
std::string BrowseForFile(const std::string& fileName, std::string& saveFolder);

// A folder of this process's own (mode 0700) in the system's temporary folder,
// made at first use, for copies handed to external viewers; empty when it
// cannot be made.
std::string GetPrivateTempFolder();
// Copies an attachment for a viewer: decodeToFile writes the content to the
// path it is given (a file directly in the private temporary folder, named
// after the attachment's last path component in UTF-8 and numbered when taken), then the
// file is opened with the shell there. Message 1148 when the copy fails.
// Returns the path of the copy, empty on failure.
std::string CreateTempCopy(std::string_view fileName, const std::function<bool(const std::string& path)>& decodeToFile);

std::string GetKeyName(uint32_t virtualKey);
// Sets the process-wide "Alt+", "Ctrl+" and "Shift+" texts in the user's
// language; called once at start-up, before GetAccelKeyText.
void InitKeyNames();
// The menu text of an accelerator ("Ctrl+Shift+F5"); empty for a modifier key
// alone or a key code of 146 and above.
std::string GetAccelKeyText(const AccelEntry& entry);
// Replaces table with the program's built-in accelerator table; the count
// (0 without shell services).
int32_t CopyAccelerators(std::vector<AccelEntry>& table);
// 3 unless the desktop says otherwise.
int GetMouseScrollLines();
