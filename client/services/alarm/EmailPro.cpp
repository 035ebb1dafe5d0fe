// The mail sender thread: queue and settings under one lock, delivery and once-only reporting.

#include "client/services/alarm/EmailPro.h"

#include <csignal>
#include <cstring>

CEmailPro::CEmailPro(EmailConfig initial, QObject* parent)
    : CEmailPro(initial, SmtpWaits{kDefaultTimeout, nullptr, nullptr}, parent) {}

CEmailPro::CEmailPro(EmailConfig initial, SmtpWaits waits, QObject* parent)
    : QThread(parent), m_waits(waits), m_active(initial) {
    m_waits.stop = &m_stopSignal;
    start();
}

CEmailPro::~CEmailPro() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_stopSignal.raise();
    m_wake.notify_all();
    wait();
    // The thread's last touch of this object was under the lock: taking it once orders that
    // before the object's memory is reused, for checkers that cannot see inside QThread::wait.
    std::lock_guard<std::mutex> joined(m_lock);
}

void CEmailPro::getConfig(EmailConfig* out) const {
    if (!out) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    *out = m_pending ? m_pendingConfig : m_active;
}

void CEmailPro::setConfig(EmailConfig config) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_pendingConfig = config;
    m_pending = true;
}

void CEmailPro::addMail(const QString& subject, const QStringList& pieces) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back(QueuedMail{subject, pieces});
    }
    m_wake.notify_all();
    emit mailQueued(subject, pieces);
}

QList<QueuedMail> CEmailPro::queuedMails() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return QList<QueuedMail>(m_queue.begin(), m_queue.end());
}

QString CEmailPro::lastFailureDetail() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastDetail;
}

void CEmailPro::run() {
    // A server that closes mid-write must not end the program: writes fail with EPIPE instead.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop) {
            break;
        }
        if (m_pending) {
            m_active = m_pendingConfig;
            m_pending = false;
        }
        QueuedMail mail = std::move(m_queue.front());
        m_queue.pop_front();
        const EmailConfig config = m_active;
        lock.unlock();
        const smtpmail::Outcome outcome =
            smtpmail::deliver(config, mail, m_waits, QDateTime::currentDateTime());
        lock.lock();
        // A mail cut short by the stop is not the operator's failure to report.
        if (outcome.code != kEmailDelivered && !m_stop) {
            lock.unlock();
            reportError(config, outcome);
            lock.lock();
        }
    }
    m_queue.clear();
}

void CEmailPro::reportError(const EmailConfig& config, const smtpmail::Outcome& outcome) {
    const QString detail = QString::fromStdString(outcome.detail);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lastDetail = detail;
    }
    emit EmailConfigErr(
        outcome.code, QString::fromUtf8(emailfield::bytes(config.server, sizeof config.server)),
        config.port, QString::fromUtf8(emailfield::bytes(config.sender, sizeof config.sender)),
        QString::fromUtf8(emailfield::bytes(config.password, sizeof config.password)),
        QString::fromUtf8(emailfield::bytes(config.receiver, sizeof config.receiver)), detail);
}
