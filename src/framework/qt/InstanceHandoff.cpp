/*
 * Lets running instances find each other through socket files in one folder and settle who handles
 * a user ID. On the running side Listen opens the socket, OnNewConnection prepares each
 * connection, and OnRequestData answers one request on it, passing patrols to AnswerPatrol. On the
 * asking side OfferUserId and HandPatrol go through FindPeers and do each exchange in AskPeer,
 * which waits in a local event loop. The two sides share the folder, the name prefix and the
 * request format, so changes to these have to suit both.
 */
#include "framework/qt/InstanceHandoff.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <unistd.h>

namespace {

const char kRequestPrefix[] = "VELUMIN-OPEN ";
const char kPatrolPrefix[] = "VELUMIN-PATROL ";
const char kSocketPrefix[] = "main-";
// A client that connects and says nothing is dropped after this long, so that a
// stuck peer cannot hold a listener's connection open.
constexpr int kListenerReadTimeoutMs = 2000;

// Both sides use this test, since a line feed in the ID would end the request line early. The
// bytes are read as unsigned because a signed char above 0x7F would be negative and count as a
// control character.
bool IsOfferableId(const std::string& id)
{
    if (id.empty() || id.size() > static_cast<size_t>(CInstanceHandoff::kMaxIdBytes))
        return false;
    for (unsigned char c : id)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

CInstanceHandoff::CInstanceHandoff(QString folder, QObject* parent)
    : QObject(parent), m_strFolder(folder.isEmpty() ? DefaultFolder() : std::move(folder))
{
}

CInstanceHandoff::~CInstanceHandoff()
{
    StopListening();
}

QString CInstanceHandoff::DefaultFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(QString::fromLocal8Bit(runtime)).isDir())
        return QString::fromLocal8Bit(runtime) + QStringLiteral("/velumin");
    return QStringLiteral("/tmp/velumin-%1").arg(static_cast<qulonglong>(::getuid()));
}

bool CInstanceHandoff::SameUserId(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    return true;
}

// The folder must be a real folder of this user that nobody else may enter:
// in /tmp another user could have made it first to catch or fake the answers.
bool CInstanceHandoff::EnsureFolder() const
{
    // The results of these two calls are not looked at: the checks that follow judge the folder as
    // it is afterwards, whether it was made here or was there before.
    QDir().mkpath(m_strFolder);
    QFile::setPermissions(m_strFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QFileInfo info(m_strFolder);
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid())
        return false;
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    return (info.permissions() & others) == 0;
}

// ---- Running side ----

bool CInstanceHandoff::Listen(HasIdOpen hasIdOpen, ComeToFront comeToFront, const QString& name)
{
    StopListening();
    if (!EnsureFolder())
        return false;
    static std::atomic<int> serial{0};
    const QString file = name.isEmpty()
                             ? QStringLiteral("%1%2-%3").arg(QLatin1String(kSocketPrefix)).arg(::getpid()).arg(serial++)
                             : name;
    const QString path = m_strFolder + u'/' + file;
    auto server = std::make_unique<QLocalServer>(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        // A file left by an instance that ended without closing: nobody listens
        // there any more (the name carries a process id that is now ours).
        QLocalServer::removeServer(path);
        if (!server->listen(path))
            return false;
    }
    m_hasIdOpen = std::move(hasIdOpen);
    m_comeToFront = std::move(comeToFront);
    m_pServer = server.release();
    connect(m_pServer, &QLocalServer::newConnection, this, &CInstanceHandoff::OnNewConnection);
    return true;
}

void CInstanceHandoff::StopListening()
{
    if (!m_pServer)
        return;
    m_pServer->close();  // removes the socket file
    delete m_pServer;
    m_pServer = nullptr;
}

bool CInstanceHandoff::IsListening() const
{
    return m_pServer && m_pServer->isListening();
}

QString CInstanceHandoff::GetServerPath() const
{
    return IsListening() ? m_pServer->fullServerName() : QString();
}

void CInstanceHandoff::OnNewConnection()
{
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnRequestData(socket); });
        // The timer is a child of the socket and goes with it. Incoming data does not restart it,
        // so a peer that sends its request in small pieces has the same time in total.
        auto* silence = new QTimer(socket);
        silence->setObjectName(QStringLiteral("silence"));
        silence->setSingleShot(true);
        connect(silence, &QTimer::timeout, socket, [socket] { socket->abort(); });
        silence->start(kListenerReadTimeoutMs);
        // The request may have arrived before readyRead was connected, and no further signal would
        // then announce it.
        if (socket->bytesAvailable() > 0)
            OnRequestData(socket);
    }
}

void CInstanceHandoff::OnRequestData(QLocalSocket* socket)
{
    if (socket->property("answered").toBool())
        return;
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() >= kMaxRequestBytes)
            socket->abort();  // no end of line within the bound: not one of ours
        return;
    }
    QByteArray line = socket->readLine(kMaxRequestBytes);
    // Marked before the callbacks run, so that a readyRead during one of them cannot start a
    // second answer.
    socket->setProperty("answered", true);
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.startsWith(kPatrolPrefix)) {
        AnswerPatrol(socket, line.mid(static_cast<qsizetype>(sizeof kPatrolPrefix - 1)));
        return;
    }
    bool yes = false;
    if (line.startsWith(kRequestPrefix)) {
        const std::string id = line.mid(static_cast<qsizetype>(sizeof kRequestPrefix - 1)).toStdString();
        yes = IsOfferableId(id) && m_hasIdOpen && m_hasIdOpen(id);
    }
    socket->write(yes ? "1\n" : "0\n");
    socket->flush();
    socket->disconnectFromServer();
    // Coming to the front waits for a later turn of the event loop, after the answer has been
    // flushed. With this object as the context, the call is dropped if the object is deleted
    // first.
    if (yes && m_comeToFront)
        QTimer::singleShot(0, this, [this] {
            if (m_comeToFront)
                m_comeToFront();
        });
}

void CInstanceHandoff::AnswerPatrol(QLocalSocket* socket, const QByteArray& request)
{
    const QList<QByteArray> parts = request.split(' ');
    HandedPatrol answer = HandedPatrol::NotOpen;
    // Hex has no spaces, so the split gives three parts even for an empty password: "x 6162 "
    // becomes x, 6162 and an empty part. The first part is not looked at here: x and r are handled
    // alike.
    if (parts.size() == 3 && m_takePatrol) {
        const std::string id = QByteArray::fromHex(parts[1]).toStdString();
        const std::string password = QByteArray::fromHex(parts[2]).toStdString();
        // The patrol may outlast the connection, so the callback holds a QPointer, which turns
        // null when the socket is deleted. It has to be called after m_takePatrol has returned, or
        // the END line would go out ahead of the "1".
        QPointer<QLocalSocket> asker(socket);
        if (IsOfferableId(id))
            answer = m_takePatrol(id, password, [asker](int status) {
                if (!asker)
                    return;
                asker->write("END " + QByteArray::number(status) + '\n');
                asker->flush();
                asker->disconnectFromServer();
            });
    }
    socket->write(answer == HandedPatrol::Taken ? "1\n" : answer == HandedPatrol::WrongPassword ? "2\n" : "0\n");
    socket->flush();
    if (answer == HandedPatrol::Taken) {
        // The asker waits for the end of the patrol on this connection.
        if (auto* silence = socket->findChild<QTimer*>(QStringLiteral("silence")))
            silence->stop();
        return;
    }
    socket->disconnectFromServer();
}

// ---- Asking side ----

void CInstanceHandoff::StopWaiting()
{
    if (m_stopWaiting)
        m_stopWaiting();
}

QStringList CInstanceHandoff::FindPeers() const
{
    QStringList peers;
    const QDir dir(m_strFolder);
    const QString own = GetServerPath();
    // QDir::System is needed for sockets to be listed, as they are not regular files. A socket for
    // which Listen was given a name of its own is found only when that name starts with main-.
    for (const QString& name : dir.entryList({QLatin1String(kSocketPrefix) + u'*'}, QDir::System,
                                             QDir::Name)) {
        const QString path = dir.absoluteFilePath(name);
        if (path != own)
            peers << path;
    }
    return peers;
}

bool CInstanceHandoff::OfferUserId(const std::string& id, int timeoutMs)
{
    if (!IsOfferableId(id) || !EnsureFolder())
        return false;
    const QByteArray request = QByteArray(kRequestPrefix) + QByteArray::fromStdString(id) + '\n';
    // Each peer has the full time-out to itself, so three silent ones at 2000 ms hold the caller
    // for about six seconds.
    for (const QString& peer : FindPeers()) {
        const Answer answer = AskPeer(peer, request, timeoutMs);
        if (answer == Answer::Yes)
            return true;
        if (answer == Answer::Gone)
            QLocalServer::removeServer(peer);
    }
    return false;
}

CInstanceHandoff::HandedPatrol CInstanceHandoff::HandPatrol(const std::string& id, const std::string& password,
                                                             bool wait, int* status, int timeoutMs)
{
    *status = -1;
    if (!IsOfferableId(id) || !EnsureFolder())
        return HandedPatrol::NotOpen;
    const QByteArray request = QByteArray(kPatrolPrefix) + (wait ? "x " : "r ") + QByteArray::fromStdString(id).toHex() +
                               ' ' + QByteArray::fromStdString(password).toHex() + '\n';
    // Hex doubles the lengths: a 64-byte ID and the fixed parts take 147 bytes, which leaves room
    // for a password of 182 bytes (511 in all). A longer request is not sent, as the listener does
    // not read past its bound.
    if (request.size() > kMaxRequestBytes)
        return HandedPatrol::NotOpen;
    for (const QString& peer : FindPeers()) {
        QByteArray reply;
        const Answer answer = AskPeer(peer, request, timeoutMs, &reply, wait, kMaxPatrolWaitMs);
        if (answer == Answer::Gone)
            QLocalServer::removeServer(peer);
        // The reply text decides here, not the Answer, since AskPeer returns NoAnswer for a "2".
        if (reply.startsWith("2\n"))
            return HandedPatrol::WrongPassword;
        if (!reply.startsWith("1\n"))
            continue;
        // In "1\nEND 3\n" the match is at 1, so the number starts at 6. Without an END line
        // *status keeps the -1 set at the start.
        const qsizetype end = reply.indexOf("\nEND ");
        if (end >= 0) {
            bool ok = false;
            const int value = reply.mid(end + 5).trimmed().toInt(&ok);
            *status = ok ? value : -1;
        }
        return HandedPatrol::Taken;
    }
    return HandedPatrol::NotOpen;
}

CInstanceHandoff::Answer CInstanceHandoff::AskPeer(const QString& path, const QByteArray& request, int timeoutMs,
                                                   QByteArray* replyOut, bool untilEnd, int endTimeoutMs)
{
    QLocalSocket socket;
    QEventLoop loop;
    QByteArray reply;
    bool gone = false;
    bool done = false;
    // done remembers an end that comes inside connectToServer, before the loop runs: quit has no
    // effect then, and exec would wait for the deadline.
    const auto finish = [&] {
        done = true;
        loop.quit();
    };
    QTimer deadline;
    // The whole reply: the first line, and after a "1" with untilEnd the END line.
    const auto complete = [&] {
        if (!reply.contains('\n'))
            return false;
        if (!untilEnd || !reply.startsWith("1\n"))
            return true;
        // The first "1" swaps the short deadline for the long one. The property makes this happen
        // once, as complete runs again on later data and would otherwise keep pushing the deadline
        // back.
        if (!deadline.property("long").toBool()) {
            deadline.setProperty("long", true);
            deadline.start(endTimeoutMs);
        }
        return reply.count('\n') >= 2;
    };
    connect(&socket, &QLocalSocket::connected, &loop, [&] { socket.write(request); });
    connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        reply += socket.read(64 - reply.size());
        if (complete() || reply.size() >= 64)
            finish();
    });
    connect(&socket, &QLocalSocket::errorOccurred, &loop, [&](QLocalSocket::LocalSocketError error) {
        // A refused connection means that the socket file is there with no listener behind it, and
        // the callers then remove the file. Other errors, among them the peer closing after its
        // answer, leave gone false and the file in place.
        gone = error == QLocalSocket::ConnectionRefusedError;
        finish();
    });
    connect(&socket, &QLocalSocket::disconnected, &loop, finish);
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);  // a coarse timer may end the wait early
    connect(&deadline, &QTimer::timeout, &loop, finish);
    deadline.start(timeoutMs);
    socket.connectToServer(path);
    m_stopWaiting = finish;
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // finish refers to locals of this function, so it must not stay reachable after the return.
    m_stopWaiting = nullptr;
    // The last bytes may have come with the end of the connection.
    if (socket.bytesAvailable() > 0)
        reply += socket.read(64 - reply.size());
    socket.abort();
    if (replyOut)
        *replyOut = reply;
    if (reply.startsWith("1\n"))
        return Answer::Yes;
    if (reply.startsWith("0\n"))
        return Answer::No;
    return gone ? Answer::Gone : Answer::NoAnswer;
}
