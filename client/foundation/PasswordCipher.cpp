// The stored-password cipher: hex text, zero padding, and the installation's key under a lock.

#include "client/foundation/PasswordCipher.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include "client/foundation/AppFolders.h"
#include "client/foundation/Blowfish.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/InitLanguage.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";
const char kKeySetting[] = "Password/Key";
// Deciphered passwords are decoded into a buffer of this size (96 enciphered bytes fit).
constexpr size_t kDecodeBufferSize = 100;
// Length of the random key a new installation gets.
constexpr size_t kNewKeyBytes = 16;

int hexValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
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

namespace {

// Wipes a buffer that held a password; the compiler may not drop it as a dead store.
void wipe(void* buffer, size_t size) {
    ::explicit_bzero(buffer, size);
}

CBlowfish cipherUnder(const QByteArray& key) {
    CBlowfish cipher;
    cipher.setKey(reinterpret_cast<const unsigned char*>(key.constData()),
                  static_cast<unsigned>(key.size()));
    return cipher;
}

// The key setting of Cipher.ini; empty when none is set or the setting is not a usable key.
QByteArray storedPasswordKey() {
    const CIniSettings settings(passwordKeyFile());
    const QByteArray hex = settings.value(QLatin1String(kKeySetting)).toString().toLatin1();
    if (hex.isEmpty() || hex.size() > 2 * static_cast<int>(CBlowfish::kMaxKeyBytes)) {
        return QByteArray();
    }
    unsigned char key[CBlowfish::kMaxKeyBytes] = {};
    if (!hexDecode(hex.constData(), key, sizeof(key))) {
        return QByteArray();
    }
    QByteArray result(reinterpret_cast<const char*>(key), hex.size() / 2);
    wipe(key, sizeof(key));
    return result;
}

// Every read of the key and its creation hold a lock beside Cipher.ini. A read that overlapped
// another client writing the file could leave the process's settings cache holding the file's
// new size and time with none of its text, and a look under that cache would miss the key and
// write a second one. The lock is the file system's advisory lock on a file kept for it: taking
// it writes nothing, so a start does not wait for the disk (a lock file created, synced and
// deleted for every password read did), and it goes with the process that held it. Where no lock
// can be made (a folder the client cannot write, so no key can be created there either) the key
// is read without it.
class CKeyFileLock {
public:
    CKeyFileLock() {
        const QByteArray path = QFile::encodeName(passwordKeyFile() + QStringLiteral(".keylock"));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            return;
        }
        int rc = 0;
        while ((rc = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~CKeyFileLock() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    CKeyFileLock(const CKeyFileLock&) = delete;
    CKeyFileLock& operator=(const CKeyFileLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Deciphers the m bytes in place under the key and checks the zero padding: the password ends
// at its first zero byte, which lies in the last block, and only zero bytes follow it. The
// length of the password, or -1 when the padding is not there (a wrong or changed key).
int decipherPadded(const QByteArray& key, unsigned char* bytes, size_t m) {
    cipherUnder(key).decryptInPlace(bytes, static_cast<unsigned>(m), CBlowfish::ModeEcb);
    const void* terminator = std::memchr(bytes, '\0', m);
    if (terminator == nullptr) {
        return -1;
    }
    const size_t length =
        static_cast<size_t>(static_cast<const unsigned char*>(terminator) - bytes);
    if (length + CBlowfish::kBlockBytes < m) {
        return -1;
    }
    for (size_t i = length; i < m; ++i) {
        if (bytes[i] != 0) {
            return -1;
        }
    }
    return static_cast<int>(length);
}

}  // namespace

bool encryptPassword(const char* plain, char* hexOut, size_t hexOutSize) {
    if (plain == nullptr || hexOut == nullptr) {
        return false;
    }
    const size_t length = ::strnlen(plain, kPasswordMaxBytes + 1);
    const size_t padded = length / 8 * 8 + 8;
    if (length > static_cast<size_t>(kPasswordMaxBytes) || 2 * padded + 1 > hexOutSize) {
        return false;
    }
    const QByteArray key = passwordKey();
    if (key.isEmpty()) {
        return false;
    }
    unsigned char buffer[kPasswordMaxBytes / 8 * 8 + 8] = {};
    std::memcpy(buffer, plain, length);
    cipherUnder(key).encryptInPlace(buffer, static_cast<unsigned>(padded), CBlowfish::ModeEcb);
    hexEncode(buffer, hexOut, static_cast<int>(padded));
    hexOut[2 * padded] = '\0';
    wipe(buffer, sizeof(buffer));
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
    if (count == 0) {
        plainOut[0] = '\0';
        return true;
    }
    // The installation's key first, then the built-in one that texts stored before the
    // installation had a key of its own are under.
    unsigned char work[kDecodeBufferSize] = {};
    int length = -1;
    QByteArray stored;
    {
        const CKeyFileLock lock;
        stored = storedPasswordKey();
    }
    for (const QByteArray& key : {stored, defaultPasswordKey()}) {
        if (key.isEmpty()) {
            continue;
        }
        std::memcpy(work, decoded, count);
        length = decipherPadded(key, work, count);
        if (length >= 0) {
            break;
        }
    }
    const bool fits = length >= 0 && static_cast<size_t>(length) < plainOutSize;
    if (fits) {
        std::memcpy(plainOut, work, static_cast<size_t>(length) + 1);
    }
    wipe(work, sizeof(work));
    wipe(decoded, sizeof(decoded));
    return fits;
}

PasswordResult encryptPassword(const QString& password, QByteArray& storedText) {
    QByteArray plain = password.toUtf8();
    PasswordResult result = PasswordResult::Ok;
    char text[kPasswordBufferSize] = {};
    if (plain.size() > kPasswordMaxBytes) {
        result = PasswordResult::TooLong;
    } else if (plain.contains('\0')) {
        result = PasswordResult::Unreadable;  // the text would read back cut at the zero
    } else if (!encryptPassword(plain.constData(), text)) {
        result = PasswordResult::KeyNotSaved;
    } else {
        storedText = QByteArray(text);
    }
    wipe(plain.data(), static_cast<size_t>(plain.size()));
    return result;
}

PasswordResult decryptPassword(const QByteArray& storedText, QString& password) {
    char plain[kPasswordBufferSize] = {};
    if (storedText.contains('\0') || !decryptPassword(storedText.constData(), plain)) {
        return PasswordResult::Unreadable;
    }
    password = QString::fromUtf8(plain);
    wipe(plain, sizeof(plain));
    return PasswordResult::Ok;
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
    // A new installation gets a random key of its own, kept in an owner-only file. Two clients
    // starting together must not each write a key of their own (the text stored under the key
    // that lost would never read again): the key is looked for and created under one lock.
    const CKeyFileLock lock;
    const QByteArray stored = storedPasswordKey();
    if (!stored.isEmpty() || !lock.held()) {
        return stored;
    }
    quint32 words[kNewKeyBytes / sizeof(quint32)];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray key(reinterpret_cast<const char*>(words), sizeof(words));
    wipe(words, sizeof(words));
    return setPasswordKey(key) ? key : QByteArray();
}

bool setPasswordKey(const QByteArray& key) {
    if (key.isEmpty() || key.size() > static_cast<int>(CBlowfish::kMaxKeyBytes)) {
        return false;
    }
    CIniSettings settings(passwordKeyFile());
    const QString setting = QLatin1String(kKeySetting);
    settings.setValue(setting, QString::fromLatin1(key.toHex().toUpper()));
    // A key that could not be saved is dropped by the store: no later read or save of the file
    // hands it on, and text enciphered under it is never stored.
    return settings.sync();
}
