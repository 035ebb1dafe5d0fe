#include "client/foundation/PasswordCipher.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "client/foundation/AppFolders.h"
#include "client/foundation/Blowfish.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/InitLanguage.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";
const char kKeySetting[] = "Password/Key";
// Deciphered passwords are decoded into a buffer of this size (96 enciphered bytes fit).
constexpr size_t kDecodeBufferSize = 100;

int hexValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

CBlowfish passwordCipher() {
    const QByteArray key = passwordKey();
    CBlowfish cipher;
    cipher.setKey(reinterpret_cast<const unsigned char*>(key.constData()),
                  static_cast<unsigned>(key.size()));
    return cipher;
}

}  // namespace

bool hexEncode(const unsigned char* in, char* out, int count) {
    for (int i = 0; i < count; ++i) {
        out[2 * i] = kHexDigits[in[i] >> 4];
        out[2 * i + 1] = kHexDigits[in[i] & 0x0F];
    }
    return true;
}

bool hexDecode(const char* text, unsigned char* out, size_t outSize) {
    if (text == nullptr) {
        return false;
    }
    const size_t length = std::strlen(text);
    if (length % 2 != 0 || length / 2 > outSize) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (hexValue(text[i]) < 0) {
            return false;
        }
    }
    for (size_t i = 0; i < length / 2; ++i) {
        out[i] = static_cast<unsigned char>(hexValue(text[2 * i]) * 16 + hexValue(text[2 * i + 1]));
    }
    return true;
}

bool encryptPassword(const char* plain, char* hexOut, size_t hexOutSize) {
    if (plain == nullptr || hexOut == nullptr) {
        return false;
    }
    const size_t length = std::strlen(plain);
    const size_t padded = length / 8 * 8 + 8;
    if (length > static_cast<size_t>(kPasswordMaxBytes) || 2 * padded + 1 > hexOutSize) {
        return false;
    }
    std::vector<unsigned char> buffer(padded, 0);
    std::memcpy(buffer.data(), plain, length);
    passwordCipher().encryptInPlace(buffer.data(), static_cast<unsigned>(padded),
                                    CBlowfish::ModeEcb);
    hexEncode(buffer.data(), hexOut, static_cast<int>(padded));
    hexOut[2 * padded] = '\0';
    return true;
}

bool decryptPassword(const char* hex, char* plainOut, size_t plainOutSize) {
    if (hex == nullptr || plainOut == nullptr || plainOutSize == 0) {
        return false;
    }
    // Refuse an over-long text before decoding it: the decode buffer holds 96 bytes.
    if (::strnlen(hex, kStoredPasswordMaxDigits + 1) >
        static_cast<size_t>(kStoredPasswordMaxDigits)) {
        return false;
    }
    unsigned char decoded[kDecodeBufferSize] = {};
    if (!hexDecode(hex, decoded, sizeof(decoded))) {
        return false;
    }
    const size_t count = std::strlen(hex) / 2;
    if (count % 8 != 0) {
        return false;
    }
    passwordCipher().decryptInPlace(decoded, static_cast<unsigned>(count), CBlowfish::ModeEcb);
    const void* terminator = std::memchr(decoded, '\0', count);
    size_t copy = terminator != nullptr
                      ? static_cast<size_t>(static_cast<const unsigned char*>(terminator) - decoded)
                      : count;
    copy = std::min(copy, plainOutSize - 1);
    std::memcpy(plainOut, decoded, copy);
    plainOut[copy] = '\0';
    return true;
}

QByteArray defaultPasswordKey() {
    return QByteArrayLiteral("Vq7#Lr2x");
}

QString passwordKeyFile() {
    QString folder = CInitLanguage::instance()->appPath();
    if (folder.isEmpty()) {
        folder = applicationFolder();
    }
    return folder + QStringLiteral("/Cipher.ini");
}

QByteArray passwordKey() {
    const CIniSettings settings(passwordKeyFile());
    const QByteArray hex = settings.value(QLatin1String(kKeySetting)).toString().toLatin1();
    if (hex.isEmpty() || hex.size() > 2 * static_cast<int>(CBlowfish::kMaxKeyBytes)) {
        return defaultPasswordKey();
    }
    unsigned char key[CBlowfish::kMaxKeyBytes] = {};
    if (!hexDecode(hex.constData(), key, sizeof(key))) {
        return defaultPasswordKey();
    }
    return QByteArray(reinterpret_cast<const char*>(key), hex.size() / 2);
}

bool setPasswordKey(const QByteArray& key) {
    if (key.isEmpty() || key.size() > static_cast<int>(CBlowfish::kMaxKeyBytes)) {
        return false;
    }
    CIniSettings settings(passwordKeyFile());
    settings.setValue(QLatin1String(kKeySetting), QString::fromLatin1(key.toHex().toUpper()));
    settings.sync();
    return settings.status() == QSettings::NoError;
}
