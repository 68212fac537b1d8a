#pragma once
// The test host serving a world read from a file (HostWorldFile.h): the member
// and the other members, the mailbox, forums with rooms, messages, libraries,
// announcements and boards, patios, the weekly notices, the forum list and the
// handle page. Every client gets the world as it then stands: the world file,
// then the state file beside it. When a client has gone, what it sent (mail,
// posts, uploads, a handle, deletions, the read pointers) is added to the state
// file for the next session, and written to the record file, a line each:
//
//   <kind> TAB <key>=<value> TAB <key>=<value> ...
//
// values in UTF-8 with "\n", "\r", "\t" and "\\" escaped. worlds/README.md
// lists the kinds; the last line of a session is "end session=N how=...".

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "testhost/HostAccount.h"
#include "testhost/HostMailService.h"
#include "testhost/HostPlaces.h"
#include "testhost/HostScenario.h"
#include "testhost/TelnetHost.h"

class CHostWorldFile;

class CWorldHost : public IHostScenarioSource {
public:
    // statePath and recordPath empty: the world's path with ".state" and
    // ".record" added.
    explicit CWorldHost(std::string worldPath, std::string statePath = {}, std::string recordPath = {});

    // Reads the world and its state once, to tell a broken file before any
    // client comes; false with the reason.
    bool Check(std::string* error);

    const std::string& WorldPath() const { return m_worldPath; }
    const std::string& StatePath() const { return m_statePath; }
    const std::string& RecordPath() const { return m_recordPath; }
    int SessionsEnded() const;

    CHostScenario SessionScenario() override;
    void SessionEnded(HostEnd how, const CHostTranscript& transcript) override;

    // One line of the record file, split into its kind and values.
    struct RecordLine {
        std::string kind;
        std::map<std::string, std::string> values;
        std::string Get(const std::string& key) const;
    };
    static std::vector<RecordLine> ReadRecord(const std::string& path);

private:
    // What one session's scenario shares with the host, to be read at its end.
    struct Live {
        std::string memberId;
        std::string handle;  // UTF-8, as the world had it
        std::shared_ptr<CHostMailbox> mailbox;
        std::shared_ptr<HostConferenceState> conference;
        std::shared_ptr<HostBulletinState> bulletin;
        std::shared_ptr<HostLibraryState> library;
        std::shared_ptr<HostAccountState> account;
        std::map<std::string, int> latestFile;  // "forum/library": the highest file number
        std::map<std::string, int> latestArticle;  // place: the highest article number
        std::set<std::string> outsideAnnouncements;  // GO words of announcement areas outside forums
        int sentCount = 0;
    };

    bool Load(CHostWorldFile& file, std::string* error) const;
    CHostScenario Build(const CHostWorldFile& file, Live& live) const;
    void Write(const std::vector<std::string>& record, const std::string& state);

    std::string m_worldPath;
    std::string m_statePath;
    std::string m_recordPath;
    mutable std::mutex m_mutex;
    Live m_live;
    size_t m_transcriptSeen = 0;
    int m_sessions = 0;
};
