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
            m_lastError = ReportedError{};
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

bool CEmailPro::ReportedError::operator==(const ReportedError& other) const {
    return code == other.code && server == other.server && port == other.port &&
           sender == other.sender && password == other.password && receiver == other.receiver;
}

void CEmailPro::reportError(const EmailConfig& config, const smtpmail::Outcome& outcome) {
    ReportedError error;
    error.code = outcome.code;
    error.server = emailfield::bytes(config.server, sizeof config.server);
    error.port = config.port;
    error.sender = emailfield::bytes(config.sender, sizeof config.sender);
    error.password = emailfield::bytes(config.password, sizeof config.password);
    error.receiver = emailfield::bytes(config.receiver, sizeof config.receiver);
    if (error == m_lastError) {
        return;
    }
    m_lastError = error;
    const QString detail = QString::fromStdString(outcome.detail);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lastDetail = detail;
    }
    emit EmailConfigErr(error.code, QString::fromUtf8(error.server), error.port,
                        QString::fromUtf8(error.sender), QString::fromUtf8(error.password),
                        QString::fromUtf8(error.receiver), detail);
}
