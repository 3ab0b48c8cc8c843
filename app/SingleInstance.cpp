#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "app/CmdLineApp.h"
#include "framework/gui/QtText.h"
#include "framework/qt/WinApp.h"

namespace {

// Bounds on a peer that connected and then says nothing; a program that listens
// answers at once.
constexpr int kConnectMs = 5000;
constexpr int kWriteMs = 5000;
// Longer than any path; more is no path and is dropped.
constexpr qint64 kMaxPathBytes = 64 * 1024;

QPointer<CSingleInstance>& TheInstance()
{
    static QPointer<CSingleInstance> instance;
    return instance;
}

// The file the command line names, made absolute here: the running program
// stands in another folder. Empty when no file is named.
CString NamedFile(const QStringList& arguments)
{
    CCommandLineInfo info;
    CString commandLine;
    CWinApp::ParseArguments(arguments, info, commandLine);
    if (info.m_strFileName.IsEmpty()) return CString();
    const CString name = CCmdLineApp::FileNameOf(commandLine);
    return name.IsEmpty() ? CString() : FromQPath(QFileInfo(ToQPath(name)).absoluteFilePath());
}

// Whether the peer is this user: the runtime folder is the user's alone, and
// what comes in on it is checked all the same.
bool SameUser(const QLocalSocket& socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == getuid();
}

}  // namespace

QString SingleInstanceSocketPath()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return QString();
    const QString settings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(settings), QCryptographicHash::Sha1).toHex();
    return runtime + QStringLiteral("/orv32-") + QString::fromLatin1(key.left(16)) + QStringLiteral(".socket");
}

CSingleInstance::CSingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath))
{}

CSingleInstance::~CSingleInstance() = default;

bool CSingleInstance::HandOver(const CString& path) const
{
    if (m_socketPath.isEmpty() || path.IsEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectMs)) return false;
    // The path, then the end of the connection: the listener reads to the end.
    socket.write(static_cast<const char*>(path), path.GetLength());
    if (!socket.waitForBytesWritten(kWriteMs) && socket.bytesToWrite() > 0) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kWriteMs);
    return true;
}

bool CSingleInstance::Answers() const
{
    if (m_socketPath.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    const bool answered = socket.waitForConnected(kConnectMs);
    socket.abort();
    return answered;
}

bool CSingleInstance::Listen()
{
    if (m_socketPath.isEmpty()) return false;
    if (!m_pServer) {
        // No access options: with them Qt renames its socket into place, over
        // the socket of a program that listens already.
        m_pServer = new QLocalServer(this);
        connect(m_pServer, &QLocalServer::newConnection, this, &CSingleInstance::TakeConnection);
    }
    return m_pServer->isListening() || m_pServer->listen(m_socketPath);
}

void CSingleInstance::TakeConnection()
{
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        if (!SameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, received] {
            received->append(socket->readAll());
            if (received->size() > kMaxPathBytes) socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, received] {
            if (socket->isOpen()) received->append(socket->readAll());
            // A path, absolute (the sender made it so) and of a sensible size; a
            // connection that only asked whether anyone listens sends nothing.
            if (received->size() <= kMaxPathBytes && received->startsWith('/') && !received->contains('\0'))
                m_pending.emplace_back(received->constData(), static_cast<int>(received->size()));
            received->clear();
            socket->deleteLater();
            Deliver();
        });
    }
}

void CSingleInstance::SetReceiver(std::function<void(const CString&)> open)
{
    m_open = std::move(open);
    // Not from inside the caller: the start-up finishes first.
    if (!m_pending.empty())
        QMetaObject::invokeMethod(
            this, [this] { Deliver(); }, Qt::QueuedConnection);
}

void CSingleInstance::Deliver()
{
    while (m_open && !m_pending.empty()) {
        const CString path = m_pending.front();
        m_pending.erase(m_pending.begin());
        // The receiver may show a message box, in which more files may come.
        const auto open = m_open;
        open(path);
    }
}

bool HandFileToRunningProgram(const QStringList& arguments)
{
    const QString socketPath = SingleInstanceSocketPath();
    if (socketPath.isEmpty()) return false;
    const CString file = NamedFile(arguments);
    auto* instance = new CSingleInstance(socketPath, QCoreApplication::instance());
    // Twice: two programs started together both find no one listening, and one
    // of them listens first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (instance->HandOver(file)) {
            delete instance;
            return true;
        }
        if (instance->Listen()) break;
        // A socket that no program answers on was left by one that crashed;
        // one that answers now began to listen since.
        if (!instance->Answers()) QLocalServer::removeServer(socketPath);
    }
    TheInstance() = instance;
    return false;
}

void AcceptHandedFiles(std::function<void(const CString&)> open)
{
    if (CSingleInstance* instance = TheInstance()) instance->SetReceiver(std::move(open));
}
