#pragma once
// The notice-mail sender thread and its queue of mails.

#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThread>

#include "client/services/alarm/EmailConfig.h"

// One queued notice mail: its subject and the body pieces, which the sender writes one after
// the other (each piece carries its own line end).
struct QueuedMail {
    QString subject;
    QStringList pieces;
};

// The mail sender: a thread with a queue of mails counted by a semaphore. The constructor
// keeps the default settings and starts the thread; the destructor stops it.
//
// Stand-in until SMTP delivery lands: mails are queued and stay queued; nothing is sent and
// EmailConfigErr is never emitted. addMail may be called from any thread; the settings are read
// and written under the object's lock.
class CEmailPro : public QThread {
    Q_OBJECT

public:
    explicit CEmailPro(EmailConfig defaults, QObject* parent = nullptr);
    ~CEmailPro() override;

    // The settings last given by setConfig, or the constructor's defaults.
    void getConfig(EmailConfig* out) const;
    // Keeps the settings for later mails.
    void setConfig(EmailConfig config);
    // Queues one mail for the sender thread.
    void addMail(const QString& subject, const QStringList& pieces);

    // The mails queued and not yet sent, oldest first.
    QList<QueuedMail> queuedMails() const;

signals:
    // Sending failed: error code, its text, and the settings used (port, server, receiver,
    // sender, password).
    void EmailConfigErr(int code, const QString& text, int port, const QString& server,
                        const QString& receiver, const QString& sender);

protected:
    void run() override;

private:
    mutable QMutex m_lock;
    EmailConfig m_defaults;
    EmailConfig m_config;
    bool m_configSet = false;
    QList<QueuedMail> m_queue;
    QSemaphore m_queued;  // one count per queued mail, for the sender
    QSemaphore m_stop;    // released once by the destructor
};
