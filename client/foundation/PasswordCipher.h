#pragma once
// Enciphering and reading back the remembered login password kept in "Config.ini".

#include <QByteArray>
#include <QString>

#include <cstddef>

// The remembered login password in Config.ini ("Login_Info/Password") is stored as upper-case
// hexadecimal of its Blowfish-ECB encipherment: the password bytes followed by 1 to 8 zero
// bytes, so a password of n bytes gives 2 x ((n rounded down to a multiple of 8) + 8) digits.
// The routines keep no shared state and run on any thread (the login and password saves
// encipher on workers).

// The longest password whose stored text can be read back, and the longest stored text.
inline constexpr int kPasswordMaxBytes = 95;
inline constexpr int kStoredPasswordMaxDigits = 2 * (kPasswordMaxBytes / 8 * 8 + 8);  // 192
// The zeroed text buffers that callers hand to both routines.
inline constexpr size_t kPasswordBufferSize = 256;

// Two upper-case digits per byte into `out` (2 x count characters, no terminator). True.
bool hexEncode(const unsigned char* in, char* out, int count);

// Decodes zero-terminated upper-case hexadecimal into `out`, which holds `outSize` bytes.
// False (and nothing written) for an odd length, a character other than 0-9 and A-F
// (lower-case digits included), or more bytes than `out` holds.
bool hexDecode(const char* text, unsigned char* out, size_t outSize);

// The stored text of a zero-terminated password, terminated, into `hexOut` of `hexOutSize`
// bytes, enciphered under passwordKey() (which a new installation creates). False, with
// `hexOut` untouched, for a password longer than kPasswordMaxBytes, a buffer too small for the
// text, or when no key could be kept.
bool encryptPassword(const char* plain, char* hexOut, size_t hexOutSize = kPasswordBufferSize);

// The password bytes of a stored text, terminated, into `plainOut` of `plainOutSize` bytes.
// An empty text gives the empty password. The installation's key is tried first, then the
// built-in key (texts stored before the installation had a key of its own). False, with
// `plainOut` untouched, for a text that is not upper-case hexadecimal, is longer than
// kStoredPasswordMaxDigits or does not decode to a whole number of blocks; for a text whose
// deciphered bytes lack the zero padding under both keys (a wrong or changed key); and for a
// password that does not fit `plainOut` (never truncated). Deciphered bytes are wiped.
bool decryptPassword(const char* hex, char* plainOut, size_t plainOutSize = kPasswordBufferSize);

// The same for the login dialog, on Qt text (the password's UTF-8 bytes are enciphered).
enum class PasswordResult {
    Ok,
    TooLong,      // over kPasswordMaxBytes bytes: too long to remember
    Unreadable,   // the stored text cannot be read (bad text, other key), or would not read back
    KeyNotSaved,  // the installation's key file could not be written
};
PasswordResult encryptPassword(const QString& password, QByteArray& storedText);
PasswordResult decryptPassword(const QByteArray& storedText, QString& password);

// The key of the password cipher: "Password/Key" of passwordKeyFile(), hexadecimal (1 to 56
// bytes). When none is set, a random key is created and written there (owner-only file); empty
// when it could not be written. Creation holds a lock file beside it, so that clients (or
// threads) asking at the same time all get the one key that was written.
QByteArray passwordKey();
// The built-in key, tried second when deciphering.
QByteArray defaultPasswordKey();
// Writes the key setting (owner-only file). Texts stored under the old key no longer decipher.
// False when the key is empty or longer than 56 bytes, or the file could not be written.
bool setPasswordKey(const QByteArray& key);
// The file that holds the key: "Cipher.ini" in the application folder.
QString passwordKeyFile();
