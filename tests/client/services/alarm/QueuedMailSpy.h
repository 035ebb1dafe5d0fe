#pragma once
// Records the mails handed to a mail sender, as the controller queued them.

#include <QSignalSpy>

#include "client/services/alarm/EmailPro.h"

// The mails given to `sender` from construction on, oldest first, whether or not the sender
// thread has taken them since (it takes them at once). GUI thread.
class QueuedMailSpy {
public:
    explicit QueuedMailSpy(CEmailPro* sender) : m_spy(sender, &CEmailPro::mailQueued) {}

    QList<QueuedMail> mails() const {
        QList<QueuedMail> out;
        for (const QList<QVariant>& args : m_spy) {
            out << QueuedMail{args.at(0).toString(), args.at(1).toStringList()};
        }
        return out;
    }

private:
    QSignalSpy m_spy;
};
