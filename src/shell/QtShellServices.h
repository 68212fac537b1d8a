#pragma once
// The desktop services of the store on Qt: files and links open with the
// desktop's handler, deletions go to the desktop's trash, the save dialog,
// key names and the wheel setting.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "store/ShellServices.h"

class CQtShellServices : public IShellServices {
public:
    explicit CQtShellServices(QWidget* owner = nullptr) : m_owner(owner) {}
    void SetOwner(QWidget* owner) { m_owner = owner; }

    bool OpenWithShell(const std::string& path, const std::string& folder) override;
    void OpenWithShellAsync(const std::string& path) override;
    int DeleteToRecycleBin(const std::string& path) override;
    std::string BrowseForSaveFile(const std::string& fileName, const std::string& startFolder) override;
    std::string BrowseForOpenFile(const std::string& startFolder) override;
    std::string GetKeyName(uint32_t virtualKey) override;
    std::vector<AccelEntry> LoadAccelerators(uint32_t tableId) override;
    int GetWheelScrollLines() override;

    // The Qt key of a virtual-key code, 0 for none (exposed for tests).
    static int QtKeyOfVirtualKey(uint32_t virtualKey);
    // "text|pattern|text|pattern||" as a Qt filter list "text (pattern);;...".
    static QString QtFilterOf(const std::string& sjisFilter);

    // What the desktop is asked to open (tests replace it); false when it refused.
    using Opener = std::function<bool(const QUrl& url)>;
    void SetOpener(Opener opener) { m_opener = std::move(opener); }
    // The link or file as the desktop gets it: web and mail links as they
    // stand, anything else as a local file; an empty URL for other schemes.
    static QUrl UrlOf(const std::string& path);

private:
    bool Open(const std::string& path);

    QPointer<QWidget> m_owner;
    Opener m_opener;
};
