#pragma once
// The e-mail notice settings record passed between the settings, the e-mail dialog and the sender.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "client/foundation/PasswordCipher.h"

// The e-mail notice settings handed between the local settings, the e-mail dialog and the mail
// sender, by value. Texts are zero-terminated within their fields and the record starts zeroed.
// The server address and the password are kept whole: the address up to a host name's length,
// the password up to the longest text the stored-password cipher takes.
struct EmailConfig {
    static constexpr int kServerBytes = 256;
    static constexpr int kAddressBytes = 64;
    static constexpr int kPasswordBytes = kPasswordMaxBytes + 1;

    bool ssl = false;
    int port = 0;
    char server[kServerBytes] = {};
    char receiver[kAddressBytes] = {};
    char sender[kAddressBytes] = {};
    char password[kPasswordBytes] = {};

    // Zeroes the record and fills it; each text (UTF-8) is cut to its field between characters.
    void init(int newPort, const QByteArray& newServer, const QByteArray& newReceiver,
              const QByteArray& newSender, const QByteArray& newPassword, bool newSsl);
};

namespace emailfield {

// A field's bytes up to the terminating zero (all of them when it has none).
inline QByteArray bytes(const char* field, std::size_t size) {
    return QByteArray(field, static_cast<int>(strnlen(field, size)));
}

// A field's text: its UTF-8 bytes up to the terminating zero.
inline QString text(const char* field, std::size_t size) {
    return QString::fromUtf8(bytes(field, size));
}

// Fills a field with UTF-8 bytes, cut between characters so that a terminating zero remains.
template <std::size_t N>
void set(char (&field)[N], const QByteArray& utf8) {
    const auto length = static_cast<std::size_t>(utf8.size());
    std::size_t n = std::min(length, N - 1);
    while (n > 0 && n < length &&
           (static_cast<unsigned char>(utf8[static_cast<int>(n)]) & 0xC0) == 0x80) {
        --n;  // a continuation byte: the cut would split its character
    }
    std::memcpy(field, utf8.constData(), n);
    field[n] = '\0';
}

}  // namespace emailfield

inline void EmailConfig::init(int newPort, const QByteArray& newServer,
                              const QByteArray& newReceiver, const QByteArray& newSender,
                              const QByteArray& newPassword, bool newSsl) {
    *this = EmailConfig{};
    port = newPort;
    emailfield::set(server, newServer);
    emailfield::set(receiver, newReceiver);
    emailfield::set(sender, newSender);
    emailfield::set(password, newPassword);
    ssl = newSsl;
}
