#pragma once
// The single-instance handshake of the client over a local socket. A start first connects to
// the server of a running instance and writes its message (the running instance then shows its
// main window); then it listens under the same name itself, so that later starts reach it.
//
// The server is a socket file of the user's runtime folder, reachable by that user only. A
// socket file left by an instance that died is removed and listened on again, but only when no
// live instance answered. Starts at the same moment take turns through a lock file beside the
// socket, so that exactly one of them listens and the others reach it. GUI thread.

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// The name the application and its server go by.
inline constexpr const char* kSingleInstanceName = "Rovana";

// The texts a start writes to a running instance, one write each, from its command line (the
// program path first): none besides the program path: one empty text (the connection alone
// asks); "-Auto" among them: the last argument once per "-Auto"; otherwise nothing.
QStringList singleInstanceWrites(const QStringList& arguments);

// Whether a start that reached a running instance ends there (exit code 0): a plain start does,
// one with "-Auto" (a restart) goes on.
bool endsAfterAnnouncing(bool reachedRunningInstance, const QStringList& arguments);

class CSingleInstance : public QObject {
    Q_OBJECT

public:
    // Time-outs of the handshake (the system's values by default).
    struct Timeouts {
        int connectMs = 500;
        int writeMs = 1000;
        int readMs = 1000;
        // How long a start waits for another start's turn at the handshake.
        int lockMs = 10000;
    };

    // serverPath: the socket's full path (defaultServerPath() in the program).
    explicit CSingleInstance(const QString& serverPath, QObject* parent = nullptr);
    CSingleInstance(const QString& serverPath, Timeouts timeouts, QObject* parent = nullptr);
    ~CSingleInstance() override;

    // The runtime folder's socket named kSingleInstanceName.
    static QString defaultServerPath();
    // The socket in runtimeFolder; without one, in the per-user application folder (0700), never
    // in a folder that other users share.
    static QString serverPathIn(const QString& runtimeFolder);

    // The start's handshake: under the lock file, tells a running instance (announce) or, when
    // none accepted the connection, becomes the one that listens (listen). True when a running
    // instance was reached. A lock left by a process that died does not hold a start up.
    bool announceOrListen(const QStringList& writes);
    // The lock file of the handshake, beside the socket.
    QString lockPath() const { return m_serverPath + QStringLiteral(".lock"); }
    // Connects to a running instance and writes the texts; true when one accepted the
    // connection.
    bool announce(const QStringList& writes);
    // Listens, unless a live instance answered (it keeps its server); a socket file that nobody
    // answered on is stale and replaced. False when the instance runs without a server.
    bool listen(bool liveInstanceAnswered);
    // Stops listening and removes the socket file (before a restart launches the next process).
    void close();
    bool isListening() const;
    QString serverPath() const { return m_serverPath; }

signals:
    // A later start asked this instance to show itself; the word it sent.
    void resetApp(QString word);

public slots:
    void newLocalSocketConnection();

private:
    void readWord(QLocalSocket* socket);

    QString m_serverPath;
    Timeouts m_timeouts;
    QLocalServer* m_server = nullptr;
};
