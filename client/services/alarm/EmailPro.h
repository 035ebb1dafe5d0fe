#pragma once
// The notice-mail sender thread and its queue of mails.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "client/services/alarm/EmailConfig.h"
#include "client/services/alarm/SmtpMail.h"

// The mail sender: a thread that delivers queued mails one by one, each over an SMTP connection
// of its own (plain, or TLS from the first byte with the server verified), and reports every
// mail that fails through EmailConfigErr (a failure seen once is no reason to keep quiet about
// the next). addMail, setConfig and getConfig may be called
// from any thread; the queue and the pending settings are kept under one lock and the thread
// sleeps on a condition until a mail or the stop request arrives. The destructor ends the wait
// in progress at once (the name lookup included), sends no further command, and deletes the
// mails still queued unsent; it returns without waiting for any server.
class CEmailPro : public QThread {
    Q_OBJECT

public:
    // How long one wait of the dialogue may last: the connect, the handshake, a write, a reply.
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    explicit CEmailPro(EmailConfig initial, QObject* parent = nullptr);
    // `waits` gives the time-out of each wait and, for tests, an expiry that ends a wait on
    // demand; its stop is the sender's own. The expiry outlives the sender.
    CEmailPro(EmailConfig initial, SmtpWaits waits, QObject* parent = nullptr);
    ~CEmailPro() override;

    // The settings given by setConfig and not yet taken up, else the ones in use.
    void getConfig(EmailConfig* out) const;
    // Keeps the settings as pending; the thread takes them up before its next mail, and a
    // failure reported under the old settings is reported again under the new ones.
    void setConfig(EmailConfig config);
    // Queues one mail for the sender thread and announces it with mailQueued.
    void addMail(const QString& subject, const QStringList& pieces);

    // The mails queued and not yet taken by the thread, oldest first.
    QList<QueuedMail> queuedMails() const;
    // What the server or the connection said at the failure last reported through
    // EmailConfigErr (never anything that was sent); empty before the first.
    QString lastFailureDetail() const;

signals:
    // Sending failed at a step not reported before under the same settings: the step's code
    // (EmailErrorCode), the settings it failed under and what the server or the connection said
    // (lastFailureDetail). Emitted on the sender thread. The password comes along with the other
    // settings; receivers never show or log it.
    void EmailConfigErr(int code, const QString& server, int port, const QString& sender,
                        const QString& password, const QString& receiver, const QString& detail);
    // A mail was queued (emitted on the caller of addMail once it is in the queue; the thread
    // may already have taken it).
    void mailQueued(const QString& subject, const QStringList& pieces);

protected:
    void run() override;

private:
    void reportError(const EmailConfig& config, const smtpmail::Outcome& outcome);

    CSmtpWaitSignal m_stopSignal;  // raised by the destructor: every wait of the dialogue ends
    SmtpWaits m_waits;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;  // a mail queued or the stop requested
    bool m_stop = false;
    bool m_pending = false;
    EmailConfig m_pendingConfig;
    EmailConfig m_active;  // written by the thread under the lock
    std::deque<QueuedMail> m_queue;
    QString m_lastDetail;  // under the lock
};
