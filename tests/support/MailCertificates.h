#pragma once
// Throwaway certificates of the mail tests, made by the openssl command at test time.

#include <string>

namespace sendral::test {

// One certificate and its private key, as PEM files.
struct CertificateFiles {
    std::string certificate;
    std::string key;
};

// The certificates of one test program, in a private temporary folder removed at exit: a test
// authority that OpenSSL trusts in this process, a second one that nobody trusts, and server
// certificates signed by them. No key touches the source tree.
struct MailCertificates {
    std::string authority;           // the trusted authority's certificate (PEM)
    CertificateFiles localhost;      // names localhost and 127.0.0.1, from the trusted authority
    CertificateFiles otherName;      // names only "mail.elsewhere.test", from the trusted one
    CertificateFiles unknownIssuer;  // names localhost and 127.0.0.1, from the untrusted one
};

// Which server certificate a test server shows.
enum class ServerCertificate {
    ForLocalhost,          // names localhost and 127.0.0.1, from the trusted authority
    ForAnotherName,        // names only "mail.elsewhere.test", from the trusted authority
    FromUnknownAuthority,  // names localhost and 127.0.0.1, from an untrusted authority
};

// The program's certificates, made on the first call (the openssl command must be on PATH).
// Every program that links this points OpenSSL's default verify paths (SSL_CERT_FILE) at the
// trusted authority before main() runs, before any thread can read the environment; the file
// exists once this has been called. Throws when the openssl command fails.
const MailCertificates& TestMailCertificates();
// The files of one server certificate of TestMailCertificates().
const CertificateFiles& TestServerCertificate(ServerCertificate which);

}  // namespace sendral::test
