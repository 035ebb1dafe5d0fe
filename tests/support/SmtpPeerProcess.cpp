// The real SMTP test server's child process: starting it, reading its JSON reports, ending it.

#include "tests/support/SmtpPeerProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/MailCertificates.h"
#include "tests/support/WaitUntil.h"

// Runs a Python SMTP server as a child process and collects what it reports, one JSON object per
// line on its standard output. The constructor starts the child and a reader thread, and returns
// only once the child has reported its port. The reader passes each line to take(), which files it
// under m_lock and wakes waiters through m_changed; the getters copy the lists under the same
// lock. stop() ends the child first, which lets the reader finish.
extern char** environ;

namespace sendral::test {

namespace {

// Debian's own interpreter: the first python3 on PATH may lack Debian's modules.
const char kPython[] = "/usr/bin/python3";

// Latin-1 text from the server back to the bytes it stands for.
std::string bytesOf(const QJsonValue& value) {
    // Each character up to U+00FF becomes one byte, so U+00E9 returns as the single byte E9, where
    // UTF-8 would give two.
    const QByteArray bytes = value.toString().toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string textOf(const QJsonValue& value) {
    return value.toString().toStdString();
}

}  // namespace

SmtpPeerProcess::SmtpPeerProcess(Options options) : m_options(std::move(options)) {
    std::vector<std::string> arguments{kPython,
                                       SENDRAL_SMTP_PEER_SCRIPT,
                                       m_options.mode == Mode::ImplicitTls ? "tls" : "plain",
                                       "--user",
                                       m_options.user,
                                       "--password",
                                       m_options.password,
                                       "--refuse-receiver",
                                       m_options.refusedReceiver,
                                       "--refuse-content",
                                       m_options.refusedContent};
    if (!m_options.offer8BitMime) {
        arguments.push_back("--no-8bitmime");
    }
    if (m_options.mode == Mode::ImplicitTls) {
        const CertificateFiles& files = TestServerCertificate(m_options.certificate);
        arguments.insert(arguments.end(), {"--cert", files.certificate, "--key", files.key});
    }
    // The pointers refer to the strings in arguments, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    int input[2];
    int output[2];
    // Close-on-exec leaves the child only the two ends duplicated onto 0 and 1, as dup2 clears the
    // flag on the copies. With its own copy of input[1] it would never see its input end.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipes for the SMTP server");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    const int spawned = posix_spawn(&m_child, kPython, &actions, nullptr, argv.data(), environ);
    // The parent drops its copies of the child's ends as well: with output[1] still open here, the
    // reader would never reach the end of the reports.
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    m_input = input[1];
    m_reports = output[0];
    if (spawned != 0) {
        // A constructor that throws gets no destructor call, so the pipe ends are closed here.
        m_child = -1;
        ::close(m_input);
        ::close(m_reports);
        throw std::runtime_error("cannot start the SMTP server");
    }
    // The port arrives through this thread, so it must run before the wait below.
    m_reader = std::thread([this] { readReports(); });
    std::unique_lock<std::mutex> lock(m_lock);
    // m_ended cuts the wait short when the child exits without reporting a port.
    if (!WaitOn(m_changed, lock, [this] { return m_port != 0 || m_ended; }) || m_port == 0) {
        // stop() joins the reader, which needs m_lock to finish; joining with the lock held would
        // deadlock.
        lock.unlock();
        stop();
        throw std::runtime_error("the SMTP server did not start");
    }
}

SmtpPeerProcess::~SmtpPeerProcess() {
    stop();
}

// Can run again after an earlier stop: m_child is then -1 and the thread no longer joinable.
void SmtpPeerProcess::stop() {
    if (m_child > 0) {
        ::close(m_input);
        kill(m_child, SIGTERM);
        waitpid(m_child, nullptr, 0);
        m_child = -1;
    }
    if (m_reader.joinable()) {
        // The join returns once the child's end of the pipe is gone. Closing m_reports only
        // afterwards keeps the reader off a closed or reused descriptor.
        m_reader.join();
        ::close(m_reports);
    }
}

void SmtpPeerProcess::readReports() {
    std::string pending;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(m_reports, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // A read may end in mid-line or hold several lines: the rest stays in pending until its
        // newline comes, and is dropped if the stream ends first.
        pending.append(chunk, static_cast<size_t>(got));
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            take(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set under the lock so that a waiter cannot miss it between checking its condition and
        // going to sleep.
        m_ended = true;
    }
    m_changed.notify_all();
}

// Runs on the reader thread. A line that is not a JSON object yields an empty report and records
// nothing.
void SmtpPeerProcess::take(const std::string& line) {
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    const QString event = report.value(QStringLiteral("event")).toString();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (report.contains(QStringLiteral("port"))) {
            m_port = report.value(QStringLiteral("port")).toInt();
        } else if (event == QLatin1String("connect")) {
            m_sessions.push_back(Session{report.value(QStringLiteral("tls")).toBool(), {}});
        } else if (event == QLatin1String("command") && !m_sessions.empty()) {
            // Commands go to the session opened last; one that comes before any connect is
            // ignored.
            m_sessions.back().commands.push_back(textOf(report.value(QStringLiteral("line"))));
        } else if (event == QLatin1String("auth")) {
            m_logins.push_back(Login{bytesOf(report.value(QStringLiteral("login"))),
                                     report.value(QStringLiteral("accepted")).toBool()});
        } else if (event == QLatin1String("message")) {
            Message message;
            message.login = bytesOf(report.value(QStringLiteral("login")));
            message.from = textOf(report.value(QStringLiteral("from")));
            for (const QJsonValue& to : report.value(QStringLiteral("to")).toArray()) {
                message.recipients.push_back(textOf(to));
            }
            message.content = bytesOf(report.value(QStringLiteral("content")));
            m_messages.push_back(std::move(message));
        }
    }
    m_changed.notify_all();
}

std::vector<SmtpPeerProcess::Message> SmtpPeerProcess::messages() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_messages;
}

std::vector<SmtpPeerProcess::Login> SmtpPeerProcess::logins() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_logins;
}

std::vector<SmtpPeerProcess::Session> SmtpPeerProcess::sessions() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sessions;
}

bool SmtpPeerProcess::waitFor(
    const std::function<bool(const std::vector<Message>&, const std::vector<Session>&)>& condition)
    const {
    // The condition runs with m_lock held, so it must use its arguments and not call messages(),
    // logins() or sessions(), which take the same lock.
    std::unique_lock<std::mutex> lock(m_lock);
    return WaitOn(m_changed, lock, [&] { return condition(m_messages, m_sessions); });
}

}  // namespace sendral::test
