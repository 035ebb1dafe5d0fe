// The single-instance handshake: telling a running instance, listening, reading later starts.

#include "client/app/SingleInstance.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include "client/foundation/AppFolders.h"

namespace {
const QString kAuto = QStringLiteral("-Auto");
// A later start sends one word; more than this is not read.
constexpr qint64 kMaxMessageBytes = 4096;
}  // namespace

QStringList singleInstanceWrites(const QStringList& arguments) {
    if (arguments.size() <= 1) {
        return {QString()};
    }
    QStringList writes;
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == kAuto) {
            writes << arguments.last();
        }
    }
    return writes;
}

bool endsAfterAnnouncing(bool reachedRunningInstance, const QStringList& arguments) {
    return reachedRunningInstance && !arguments.mid(1).contains(kAuto);
}

CSingleInstance::CSingleInstance(const QString& serverPath, QObject* parent)
    : CSingleInstance(serverPath, Timeouts{}, parent) {}

CSingleInstance::CSingleInstance(const QString& serverPath, Timeouts timeouts, QObject* parent)
    : QObject(parent), m_serverPath(serverPath), m_timeouts(timeouts) {}

CSingleInstance::~CSingleInstance() = default;

QString CSingleInstance::defaultServerPath() {
    return serverPathIn(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
}

QString CSingleInstance::serverPathIn(const QString& runtimeFolder) {
    const QString folder = runtimeFolder.isEmpty() ? applicationFolder() : runtimeFolder;
    return folder + QLatin1Char('/') + QLatin1String(kSingleInstanceName);
}

bool CSingleInstance::announceOrListen(const QStringList& writes) {
    // Between a failed connect and the listen, no other start may look: it would find no server,
    // take this one's socket file for a stale one and listen in its place.
    QLockFile lock(lockPath());
    const bool locked = lock.tryLock(m_timeouts.lockMs);
    if (!locked) {
        qWarning() << "single instance: no turn at the handshake:" << lock.error();
    }
    const bool reached = announce(writes);
    listen(reached);
    return reached;
}

bool CSingleInstance::announce(const QStringList& writes) {
    QLocalSocket socket;
    socket.connectToServer(m_serverPath, QIODevice::ReadWrite);
    if (!socket.waitForConnected(m_timeouts.connectMs)) {
        return false;
    }
    QTextStream stream(&socket);
    for (const QString& text : writes) {
        stream << text;
        stream.flush();
        socket.waitForBytesWritten(m_timeouts.writeMs);
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(m_timeouts.writeMs);
    }
    return true;
}

bool CSingleInstance::listen(bool liveInstanceAnswered) {
    // A server that only its user may reach takes its place by renaming over the path, which
    // would take it from a live instance: only a socket that nobody answered on is replaced.
    if (liveInstanceAnswered) {
        return false;
    }
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this,
                &CSingleInstance::newLocalSocketConnection);
    }
    if (m_server->isListening()) {
        return true;
    }
    if (QFile::exists(m_serverPath)) {
        QLocalServer::removeServer(m_serverPath);
    }
    return m_server->listen(m_serverPath);
}

void CSingleInstance::close() {
    if (m_server && m_server->isListening()) {
        m_server->close();
    }
}

bool CSingleInstance::isListening() const {
    return m_server && m_server->isListening();
}

void CSingleInstance::newLocalSocketConnection() {
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        // The word is complete once the other side has closed; the read waits for that at most
        // readMs, without blocking the event loop.
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        QPointer<QLocalSocket> guard(socket);
        auto finish = [this, guard] {
            if (guard && !guard->property("read").toBool()) {
                guard->setProperty("read", true);
                readWord(guard);
                guard->deleteLater();
            }
        };
        connect(socket, &QLocalSocket::disconnected, this, finish);
        connect(timer, &QTimer::timeout, this, finish);
        connect(socket, &QLocalSocket::readyRead, this, [guard, finish] {
            if (guard && guard->bytesAvailable() > kMaxMessageBytes) {
                finish();
            }
        });
        timer->start(m_timeouts.readMs);
        if (socket->state() != QLocalSocket::ConnectedState) {
            finish();
        }
    }
}

void CSingleInstance::readWord(QLocalSocket* socket) {
    const QByteArray bytes = socket->read(kMaxMessageBytes);
    QTextStream stream(bytes);
    QString word;
    stream >> word;
    if (word != kAuto) {
        emit resetApp(word);
    }
}
