// The mail tests' certificates: openssl runs at test time, and the trust is set before main().

#include "tests/support/MailCertificates.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <mutex>
#include <stdexcept>
#include <vector>

#include "tests/support/TempFolder.h"

extern char** environ;

namespace sendral::test {

namespace {

// The extensions of each kind of certificate, as openssl reads them from its config file.
const char kExtensions[] =
    "[req]\n"
    "distinguished_name = name\n"
    "prompt = no\n"
    "[name]\n"
    "CN = unused\n"
    "[authority]\n"
    "basicConstraints = critical,CA:TRUE\n"
    "keyUsage = critical,keyCertSign,cRLSign\n"
    "subjectKeyIdentifier = hash\n"
    "[localhost]\n"
    "basicConstraints = critical,CA:FALSE\n"
    "extendedKeyUsage = serverAuth\n"
    "subjectAltName = DNS:localhost,IP:127.0.0.1\n"
    "[otherName]\n"
    "basicConstraints = critical,CA:FALSE\n"
    "extendedKeyUsage = serverAuth\n"
    "subjectAltName = DNS:mail.elsewhere.test\n";

// The private folder of the program's certificates; made before main() with the trust setting.
TempFolder& folder() {
    static TempFolder made("sendral-mail-certificates");
    return made;
}

std::string trustedAuthorityFile() {
    return folder().File("authority.pem");
}

// Before main(): no thread yet reads the environment while it changes.
const bool kTrustSet = [] {
    return setenv("SSL_CERT_FILE", trustedAuthorityFile().c_str(), 1) == 0;
}();

// Runs openssl with these arguments (no shell); throws unless it succeeds.
void openssl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "openssl");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its progress and notes would only clutter the test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error("openssl " + arguments.at(1) + " failed");
    }
}

// A new P-256 key and a certificate for it: self-signed for an authority (`issuer` null), else
// signed by `issuer` with the extensions of `section`.
CertificateFiles issue(const std::string& name, const std::string& commonName,
                       const std::string& section, const CertificateFiles* issuer) {
    static int serial = 1;
    const std::string config = folder().File("extensions.cnf");
    CertificateFiles made{folder().File(name + ".pem"), folder().File(name + ".key")};
    const std::vector<std::string> newKey{
        "-newkey", "ec",     "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
        "-keyout", made.key, "-subj",    "/CN=" + commonName,       "-config",
        config};
    if (!issuer) {
        std::vector<std::string> request{"req",   "-x509", "-extensions", section,
                                         "-days", "2",     "-out",        made.certificate};
        request.insert(request.end(), newKey.begin(), newKey.end());
        openssl(request);
        return made;
    }
    const std::string signingRequest = folder().File(name + ".csr");
    std::vector<std::string> request{"req", "-new", "-out", signingRequest};
    request.insert(request.end(), newKey.begin(), newKey.end());
    openssl(request);
    openssl({"x509", "-req", "-in", signingRequest, "-CA", issuer->certificate, "-CAkey",
             issuer->key, "-set_serial", std::to_string(++serial), "-days", "2", "-extfile", config,
             "-extensions", section, "-out", made.certificate});
    return made;
}

MailCertificates make() {
    if (!kTrustSet || !folder().Made() ||
        !WriteFile(folder().File("extensions.cnf"), kExtensions)) {
        throw std::runtime_error("no folder for the test certificates");
    }
    MailCertificates made;
    const CertificateFiles trusted =
        issue("authority", "Sendral test authority", "authority", nullptr);
    const CertificateFiles unknown =
        issue("unknown", "Unknown test authority", "authority", nullptr);
    made.authority = trusted.certificate;
    made.localhost = issue("localhost", "localhost", "localhost", &trusted);
    made.otherName = issue("other-name", "mail.elsewhere.test", "otherName", &trusted);
    made.unknownIssuer = issue("unknown-issuer", "localhost", "localhost", &unknown);
    if (made.authority != trustedAuthorityFile()) {
        throw std::runtime_error("the trusted authority is not where OpenSSL looks");
    }
    return made;
}

}  // namespace

const MailCertificates& TestMailCertificates() {
    static const MailCertificates made = make();
    return made;
}

const CertificateFiles& TestServerCertificate(ServerCertificate which) {
    const MailCertificates& made = TestMailCertificates();
    switch (which) {
        case ServerCertificate::ForAnotherName:
            return made.otherName;
        case ServerCertificate::FromUnknownAuthority:
            return made.unknownIssuer;
        case ServerCertificate::ForLocalhost:
            break;
    }
    return made.localhost;
}

}  // namespace sendral::test
