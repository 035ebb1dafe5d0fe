// The mail sender thread: settings and queue under one lock; until delivery exists it only waits.

#include "client/services/alarm/EmailPro.h"

#include <QMutexLocker>

CEmailPro::CEmailPro(EmailConfig defaults, QObject* parent)
    : QThread(parent), m_defaults(defaults), m_config(defaults) {
    start();
}

CEmailPro::~CEmailPro() {
    m_stop.release();
    wait();
}
void CEmailPro::getConfig(EmailConfig* out) const {
    if (!out) {
        return;
    }
    QMutexLocker lock(&m_lock);
    *out = m_configSet ? m_config : m_defaults;
}

void CEmailPro::setConfig(EmailConfig config) {
    QMutexLocker lock(&m_lock);
    m_config = config;
    m_configSet = true;
}

void CEmailPro::addMail(const QString& subject, const QStringList& pieces) {
    {
        QMutexLocker lock(&m_lock);
        m_queue.append(QueuedMail{subject, pieces});
    }
    m_queued.release();
}

QList<QueuedMail> CEmailPro::queuedMails() const {
    QMutexLocker lock(&m_lock);
    return m_queue;
}

void CEmailPro::run() {
    // Delivery is not built yet: the thread only waits for the stop request and the mails stay
    // queued.
    m_stop.acquire();
}
