#pragma once
// The e-mail notice settings record passed between the settings, the e-mail dialog and the sender.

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
};
