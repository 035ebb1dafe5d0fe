#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// The remembered login password in Config.ini ("Login_Info/Password") is stored as upper-case
// hexadecimal of its Blowfish-ECB encipherment: the password bytes followed by 1 to 8 zero
// bytes, so a password of n bytes gives 2 x ((n rounded down to a multiple of 8) + 8) digits.
// The routines keep no shared state and run on the GUI thread.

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
// bytes. False, with `hexOut` untouched, for a password longer than kPasswordMaxBytes.
bool encryptPassword(const char* plain, char* hexOut, size_t hexOutSize = kPasswordBufferSize);

// The password bytes of a stored text, terminated, into `plainOut` of `plainOutSize` bytes.
// An empty text gives the empty password. False, with `plainOut` untouched, for a text that is
// not upper-case hexadecimal, is longer than kStoredPasswordMaxDigits, or does not decode to a
// whole number of blocks. The copy never runs past `plainOutSize`.
bool decryptPassword(const char* hex, char* plainOut, size_t plainOutSize = kPasswordBufferSize);

// The key of the password cipher. It is a setting kept beside Config.ini, in
// passwordKeyFile() under "Password/Key" as hexadecimal (1 to 56 bytes); when the file has no
// usable key, the program's built-in key is used, so texts stored before the setting existed
// still decipher.
QByteArray passwordKey();
// The built-in key.
QByteArray defaultPasswordKey();
// Writes the key setting (owner-only file). Texts stored under the old key no longer decipher.
bool setPasswordKey(const QByteArray& key);
// The file that holds the key: "Cipher.ini" in the application folder.
QString passwordKeyFile();
