#pragma once
// One user ID is never open in two running programs: before an instance opens an
// ID it offers it to the instances already running, and one that has it open
// answers yes and comes to the front, so that the asking instance can end.
//
// Each running instance listens on a local socket of its own in a folder that
// belongs to the user (named after the user's uid, mode 0700); the asking
// instance tries every socket there in turn. A peer that does not answer within
// the time-out (2000 ms by default) is passed over, as is a socket left behind
// by an instance that has gone (its file is removed).
//
// The exchange is one line each way: "VELUMIN-OPEN <id>\n", answered "1\n" when
// the ID is open there (compared without regard to case) and "0\n" otherwise.
// A script's patrol is handed over with "VELUMIN-PATROL <x|r> <id> <password>\n"
// (ID and password in hex), answered "1\n" (taken: the instance runs it), "2\n"
// (the password is wrong) or "0\n"; after "1\n" the instance sends
// "END <exit status>\n" once that patrol has ended, to an asker still there.
// Both sides bound what they read. UI thread only; while an offer waits, the
// asking thread runs a local event loop (so Qt events and the framework's queued
// work go on), as a send with a time-out would.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class QLocalSocket;

class CInstanceHandoff : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 2000;
    static constexpr int kMaxIdBytes = 64;        // an offered ID longer than this is not offered
    static constexpr int kMaxRequestBytes = 512;  // what a listener reads of one request
    // How long a script waits for the end of the patrol it handed over.
    static constexpr int kMaxPatrolWaitMs = 6 * 3600 * 1000;

    // folder: where the instances keep their sockets; empty for DefaultFolder().
    explicit CInstanceHandoff(QString folder = {}, QObject* parent = nullptr);
    ~CInstanceHandoff() override;

    // $XDG_RUNTIME_DIR/velumin when the session has one, else /tmp/velumin-<uid>.
    static QString DefaultFolder();
    const QString& GetFolder() const { return m_strFolder; }

    // The running side. hasIdOpen says whether the ID (as offered) is open here;
    // comeToFront is called after a yes has been sent. name: the socket's file
    // name (default: one made from the process id). false when the folder is
    // not the user's own or the socket cannot be made.
    using HasIdOpen = std::function<bool(const std::string& id)>;
    using ComeToFront = std::function<void()>;
    bool Listen(HasIdOpen hasIdOpen, ComeToFront comeToFront, const QString& name = {});
    void StopListening();
    bool IsListening() const;
    QString GetServerPath() const;  // empty while not listening

    // A patrol that a script hands over while this instance has the ID open.
    enum class HandedPatrol { NotOpen, WrongPassword, Taken };
    // Sends the handed patrol's exit status to the asking side (once; nothing
    // when the asker has gone).
    using PatrolReply = std::function<void(int status)>;
    using TakePatrol =
        std::function<HandedPatrol(const std::string& id, const std::string& password, PatrolReply reply)>;
    void SetPatrolTaker(TakePatrol take) { m_takePatrol = std::move(take); }

    // The asking side of a script's patrol: hands it to the instance that has
    // the ID open. With wait, until that patrol has ended: *status becomes its
    // exit status, or -1 when the instance went away (or kMaxPatrolWaitMs
    // passed) before telling it.
    HandedPatrol HandPatrol(const std::string& id, const std::string& password, bool wait, int* status,
                            int timeoutMs = kDefaultTimeoutMs);
    // Ends a wait of the asking side at once (a termination signal came).
    void StopWaiting();

    // The asking side: offers the ID to every other instance; true when one has
    // it open (it has come to the front; this instance should not open the ID).
    // An empty ID, or one with control characters or longer than kMaxIdBytes, is
    // not offered (false).
    bool OfferUserId(const std::string& id, int timeoutMs = kDefaultTimeoutMs);
    // The sockets of the other instances, in the order they are asked.
    QStringList FindPeers() const;

    // Equality of two IDs without regard to the case of ASCII letters.
    static bool SameUserId(const std::string& a, const std::string& b);

private:
    enum class Answer { Yes, No, NoAnswer, Gone };
    // One exchange with a peer: its reply up to the first line end; with
    // untilEnd after a first line "1", on up to an "END" line (or the peer's
    // going, or endTimeoutMs).
    Answer AskPeer(const QString& path, const QByteArray& request, int timeoutMs, QByteArray* reply = nullptr,
                   bool untilEnd = false, int endTimeoutMs = 0);
    void AnswerPatrol(QLocalSocket* socket, const QByteArray& line);
    bool EnsureFolder() const;
    void OnNewConnection();
    void OnRequestData(QLocalSocket* socket);

    QString m_strFolder;
    QLocalServer* m_pServer = nullptr;
    HasIdOpen m_hasIdOpen;
    ComeToFront m_comeToFront;
    TakePatrol m_takePatrol;
    std::function<void()> m_stopWaiting;  // while the asking side waits
};
