// Blowfish against published vectors, the hex codec, the password cipher and the file helpers.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "client/foundation/Blowfish.h"
#include "client/foundation/FileHelpers.h"
#include "client/foundation/PasswordCipher.h"
#include "tests/client/foundation/FoundationFixture.h"
#include "tests/support/FileSizeLimit.h"

namespace {

// Checks the password storage from the bottom up: the Blowfish block cipher and its modes, the hex
// codec, then encryptPassword and decryptPassword, which combine them under a key kept in
// Cipher.ini. The small helpers turn hex literals into bytes, blocks and ciphers so that cases can
// be written as published. The password tests share one piece of state, the installation key in
// the app folder of the language service, which is created on first use and can be replaced with
// setPasswordKey. Output buffers are filled with a marker beforehand, so that a refused call can
// be seen to have written nothing. File name escaping and the error log are covered at the end.
QByteArray bytes(const char* hex) {
    return QByteArray::fromHex(hex);
}

// The pointer is borrowed from the array: it holds only while that array lives unchanged. A
// temporary may be passed when the pointer is used within the same statement.
const unsigned char* data(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}

// Eight bytes as a block: big-endian words.
CBlowfish::Block blockOf(const QByteArray& eight) {
    const unsigned char* b = data(eight);
    // Each byte is widened to uint32_t before the shift, since a byte of 0x80 or more moved up by
    // 24 would not fit a signed int. FE DC BA 98 becomes 0xFEDCBA98. The length is not checked, so
    // the caller must hand over at least eight bytes.
    const auto word = [](const unsigned char* w) {
        return (uint32_t(w[0]) << 24) | (uint32_t(w[1]) << 16) | (uint32_t(w[2]) << 8) | w[3];
    };
    return CBlowfish::Block{word(b), word(b + 4)};
}

// Converting a number drops its leading zeros, so each half is padded back to eight digits. A left
// word of 0x0ACEAB0F prints as "aceab0f" and becomes "0ACEAB0F"; without the padding the two
// halves would run together wrongly.
QByteArray hexOf(const CBlowfish::Block& block) {
    return QByteArray::number(block.left, 16).rightJustified(8, '0').toUpper() +
           QByteArray::number(block.right, 16).rightJustified(8, '0').toUpper();
}

// The initial block matters only to the chained modes, so ECB callers can leave it at zeros.
CBlowfish cipherFor(const QByteArray& key, const QByteArray& iv = QByteArray(8, '\0')) {
    CBlowfish cipher;
    cipher.setKey(data(key), static_cast<unsigned>(key.size()), blockOf(iv));
    return cipher;
}

QByteArray run(const CBlowfish& cipher, const QByteArray& in, int mode, bool encrypt) {
    // The 0x5A filling shows whether the cipher wrote at all; the test of uneven lengths relies on
    // finding it unchanged.
    QByteArray out(in.size(), '\x5A');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    encrypt ? cipher.encrypt(data(in), o, static_cast<unsigned>(in.size()), mode)
            : cipher.decrypt(data(in), o, static_cast<unsigned>(in.size()), mode);
    return out;
}

// The language service is started first because the key file is looked for in its app folder. No
// Cipher.ini exists at this point, so a test starts without an installation key until it enciphers
// something, asks for the key or sets one.
class PasswordTest : public FoundationFixture {
protected:
    void SetUp() override {
        FoundationFixture::SetUp();
        writeLanguage(QStringLiteral("English.lang"), "English", "");
        initLanguage();
    }
    // Stored text of a password, or "" when refused.
    static std::string stored(const std::string& password) {
        char text[kPasswordBufferSize] = {};
        // An empty string can stand for refusal without confusion, because even the empty password
        // is stored as 16 digits.
        return encryptPassword(password.c_str(), text) ? std::string(text) : std::string();
    }
};

}  // namespace

TEST(Blowfish, PublishedEcbVectors) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    };
    for (const auto& c : cases) {
        const CBlowfish cipher = cipherFor(bytes(c.key));
        EXPECT_EQ(run(cipher, bytes(c.plain), CBlowfish::ModeEcb, true).toHex().toUpper(),
                  QByteArray(c.cipher))
            << c.key;
        EXPECT_EQ(run(cipher, bytes(c.cipher), CBlowfish::ModeEcb, false), bytes(c.plain)) << c.key;
        // The block form works in place: encryptBlock leaves the enciphered words in block, and
        // decryptBlock then starts from them. The two checks depend on this order.
        CBlowfish::Block block = blockOf(bytes(c.plain));
        EXPECT_EQ(hexOf(cipher.encryptBlock(block)), QByteArray(c.cipher));
        EXPECT_EQ(hexOf(cipher.decryptBlock(block)), QByteArray(c.plain));
    }
}

TEST(Blowfish, ChainedModesMatchPublishedTextAndRoundTrip) {
    // The published chaining example: 16-byte key, initial block FEDCBA9876543210, the text
    // "7654321 Now is the time for " padded with zero bytes to 32.
    const QByteArray key = bytes("0123456789ABCDEFF0E1D2C3B4A59687");
    const QByteArray iv = bytes("FEDCBA9876543210");
    // The text has 28 characters, and four zero bytes bring it to 32, four whole blocks. They are
    // appended separately because building the array from a literal stops at the first zero.
    const QByteArray plain = QByteArray("7654321 Now is the time for ") + QByteArray(4, '\0');
    const struct {
        int mode;
        const char* cipherPrefix;
    } cases[] = {
        {CBlowfish::ModeCbc, "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC"},
        {CBlowfish::ModeCfb, "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3"},
        {CBlowfish::ModeEcb, ""},
        {5, ""},  // an unknown mode is ECB
    };
    const CBlowfish cipher = cipherFor(key, iv);
    const QByteArray ecb = run(cipher, plain, CBlowfish::ModeEcb, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const QByteArray enciphered = run(cipher, plain, c.mode, true);
        // Only a prefix is compared: the published CFB text has 58 digits, 29 of the 32 bytes. The
        // empty prefix of the ECB cases matches anything, so those are checked against ecb below.
        EXPECT_TRUE(enciphered.toHex().toUpper().startsWith(c.cipherPrefix));
        if (c.mode == CBlowfish::ModeEcb || c.mode == 5) {
            EXPECT_EQ(enciphered, ecb);
        } else {
            EXPECT_NE(enciphered, ecb);
        }
        EXPECT_EQ(run(cipher, enciphered, c.mode, false), plain);
        // Every call starts its chain from the initial block, and in place works the same.
        QByteArray buffer = plain;
        // The copy shares its bytes with plain until data() detaches it, so enciphering in place
        // does not change plain, which is needed again for the last comparison.
        cipher.encryptInPlace(reinterpret_cast<unsigned char*>(buffer.data()), 32, c.mode);
        EXPECT_EQ(buffer, enciphered);
        cipher.decryptInPlace(reinterpret_cast<unsigned char*>(buffer.data()), 32, c.mode);
        EXPECT_EQ(buffer, plain);
    }
}

// Blowfish works on blocks of eight bytes, and a length that is not a multiple of eight is neither
// padded nor partly processed. Keys count up to 56 bytes, and what follows is ignored.
TEST(Blowfish, LengthsThatAreNotWholeBlocksAreLeftAloneAndLongKeysAreCut) {
    const CBlowfish cipher = cipherFor(bytes("0123456789ABCDEF"));
    for (int length : {0, 7, 9, 15}) {
        const QByteArray in(length, 'a');
        EXPECT_EQ(run(cipher, in, CBlowfish::ModeCbc, true), QByteArray(length, '\x5A')) << length;
        EXPECT_EQ(run(cipher, in, CBlowfish::ModeEcb, false), QByteArray(length, '\x5A')) << length;
    }
    QByteArray longKey(56, '\x11');
    const QByteArray block = bytes("0123456789ABCDEF");
    const QByteArray expected = run(cipherFor(longKey), block, CBlowfish::ModeEcb, true);
    // Eight extra bytes after the 56th change nothing in the result.
    EXPECT_EQ(run(cipherFor(longKey + QByteArray(8, '\x22')), block, CBlowfish::ModeEcb, true),
              expected);
    // Index 55 is the last byte that still counts. Changing it must change the result, which shows
    // that the cut is not made too early.
    longKey[55] = '\x12';
    EXPECT_NE(run(cipherFor(longKey), block, CBlowfish::ModeEcb, true), expected);
}

TEST(HexCodec, Table) {
    const struct {
        const char* text;
        bool ok;
        QByteArray decoded;
    } cases[] = {
        {"", true, QByteArray()},
        {"00FF7A", true, bytes("00FF7A")},
        {"0A", true, QByteArray("\x0A", 1)},
        {"0a", false, {}},  // lower-case digits are refused
        {"0G", false, {}},
        {"ABC", false, {}},  // odd length
        {"4142 ", false, {}},
    };
    for (const auto& c : cases) {
        // The 0xEE marker lets the refused cases prove that the text is checked as a whole before
        // the first byte is stored: "4142 " begins with valid digits, yet out[0] stays as it was.
        unsigned char out[8];
        std::memset(out, 0xEE, sizeof(out));
        EXPECT_EQ(hexDecode(c.text, out, sizeof(out)), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), c.decoded.size()), c.decoded);
            // Room for the 16 digits of eight bytes and a terminator. It starts as zeros, so the
            // comparison below finds an end after whatever was encoded.
            char back[17] = {};
            hexEncode(out, back, c.decoded.size());
            EXPECT_STREQ(back, c.text);
        } else {
            EXPECT_EQ(out[0], 0xEE) << c.text;  // nothing written
        }
    }
    unsigned char small[2];
    EXPECT_FALSE(hexDecode("AABBCC", small, sizeof(small)));  // more bytes than the buffer holds
    EXPECT_FALSE(hexDecode(nullptr, small, sizeof(small)));
}

// At least one zero byte is added before filling up to whole blocks, so the digits number (length
// / 8 + 1) * 16. Seven characters fit one block and give 16; eight need a second block just for
// the zero and give 32; 95 take twelve blocks and give 192.
TEST_F(PasswordTest, StoredLengthFollowsThePaddedLength) {
    const struct {
        size_t length;
        size_t digits;
    } cases[] = {{0, 16},  {1, 16},   {7, 16},   {8, 32},  {15, 32},
                 {16, 48}, {87, 176}, {88, 192}, {95, 192}};
    for (const auto& c : cases) {
        const std::string text = stored(std::string(c.length, 'p'));
        EXPECT_EQ(text.size(), c.digits) << c.length;
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    }
    // The empty password is one block of zeros under the installation's key.
    const QByteArray key = passwordKey();
    CBlowfish cipher;
    cipher.setKey(data(key), static_cast<unsigned>(key.size()));
    EXPECT_EQ(QByteArray::fromStdString(stored("")),
              run(cipher, QByteArray(8, '\0'), CBlowfish::ModeEcb, true).toHex().toUpper());
}

TEST_F(PasswordTest, EveryLengthUpToTheLimitRoundTripsIncludingZeroCipherBytes) {
    int withZeroCipherByte = 0;
    for (int length = 0; length <= kPasswordMaxBytes; ++length) {
        for (int variant = 0; variant < 6; ++variant) {
            std::string password;
            for (int i = 0; i < length; ++i) {
                // The remainder lies between 0 and 254, so adding 1 gives 1 to 255 and never a
                // zero, which would end the C string early. For length 95, variant 5, i = 94 the
                // sum is 3478 + 505 + 95 = 4078, the remainder 253 and the byte 254.
                password += static_cast<char>(1 + (i * 37 + variant * 101 + length) % 255);
            }
            const std::string text = stored(password);
            ASSERT_FALSE(text.empty()) << length;
            // A zero among the enciphered bytes would cut the data short if it were handled as a C
            // string between the hex and cipher steps. Such cases are counted so the test can
            // confirm that they really occurred.
            if (QByteArray::fromHex(QByteArray::fromStdString(text)).contains('\0')) {
                ++withZeroCipherByte;
            }
            char plain[kPasswordBufferSize];
            // Filled with a non-zero character, so a missing terminator would show up as extra
            // text in the comparison.
            std::memset(plain, 'x', sizeof(plain));
            ASSERT_TRUE(decryptPassword(text.c_str(), plain)) << length;
            EXPECT_EQ(std::string(plain), password) << length << "/" << variant;
        }
    }
    // The key is random, so which passwords hit this case differs between runs. Across some 570
    // passwords of up to 95 bytes, at least one does for practical purposes.
    EXPECT_GT(withZeroCipherByte, 0);
}

TEST_F(PasswordTest, BadOrOverlongTextsAreRefusedAndOutputIsBounded) {
    // Six characters make one block, so this text has 16 digits, and the shortened cases below cut
    // into that block.
    const std::string good = stored("secret");
    const std::string longest = stored(std::string(kPasswordMaxBytes, 'q'));
    ASSERT_EQ(longest.size(), 192u);
    const struct {
        std::string text;
        bool ok;
    } cases[] = {
        {good, true},
        {"", true},
        {good.substr(0, 15), false},  // odd number of digits
        {good.substr(0, 14), false},  // 7 bytes: not a whole block
        {QByteArray::fromStdString(good).toLower().toStdString(), false},
        {longest, true},
        {longest + "00000000000000000000000000000000", false},  // 208 digits
        {std::string(4096, 'A'), false},
    };
    for (const auto& c : cases) {
        char plain[kPasswordBufferSize];
        std::memset(plain, 'x', sizeof(plain));
        EXPECT_EQ(decryptPassword(c.text.c_str(), plain), c.ok) << c.text.size();
        if (!c.ok) {
            EXPECT_EQ(plain[0], 'x');  // output untouched
        }
    }
    char plain[kPasswordBufferSize] = {};
    // The empty text reads as the empty password although enciphering the empty password gives 16
    // digits, so both forms must be accepted.
    ASSERT_TRUE(decryptPassword("", plain));
    EXPECT_STREQ(plain, "");

    // A longer password than can be read back is refused, as is a too-small text buffer.
    char text[kPasswordBufferSize] = {};
    EXPECT_FALSE(encryptPassword(std::string(kPasswordMaxBytes + 1, 'q').c_str(), text));
    EXPECT_EQ(text[0], '\0');
    // Three characters take one block, 16 digits, and the terminator makes 17. This buffer is one
    // short and the next one fits exactly.
    char tiny[16];
    EXPECT_FALSE(encryptPassword("abc", tiny, sizeof(tiny)));
    char exact[17];
    EXPECT_TRUE(encryptPassword("abc", exact, sizeof(exact)));

    // A password that does not fit the output is refused, never cut.
    char small[10];
    std::memset(small, 'x', sizeof(small));
    EXPECT_FALSE(decryptPassword(stored("abcdefghij").c_str(), small, sizeof(small)));
    EXPECT_EQ(small[0], 'x');
    char fits[11];
    ASSERT_TRUE(decryptPassword(stored("abcdefghij").c_str(), fits, sizeof(fits)));
    EXPECT_STREQ(fits, "abcdefghij");
}

TEST_F(PasswordTest, TextUnderAnotherKeyIsRefused) {
    // Fixed keys keep the outcome the same on every run (a text under a random key passes the
    // padding check under another key about once in 256).
    ASSERT_TRUE(setPasswordKey(QByteArray("the installation's key")));
    const std::string underOther = stored("operator-1");
    // The operator's installation moves on to another key: neither it nor the built-in key
    // finds the zero padding, so the text is refused instead of read as garbage.
    const struct {
        const char* key;
    } keys[] = {{"a changed key"}, {"k"}, {"another installation's key 1234"}};
    for (const auto& c : keys) {
        // Replaces the installation key, so underOther, enciphered before the loop, no longer
        // belongs to the current key. The three keys differ in length as well, down to a single
        // byte.
        ASSERT_TRUE(setPasswordKey(QByteArray(c.key)));
        char plain[kPasswordBufferSize];
        std::memset(plain, 'x', sizeof(plain));
        EXPECT_FALSE(decryptPassword(underOther.c_str(), plain)) << c.key;
        EXPECT_EQ(plain[0], 'x') << c.key;
        QString text = QStringLiteral("untouched");
        // The overload for Qt types names the reason instead of returning false, and like the
        // other form it leaves its output alone on failure.
        EXPECT_EQ(decryptPassword(QByteArray::fromStdString(underOther), text),
                  PasswordResult::Unreadable);
        EXPECT_EQ(text, QStringLiteral("untouched"));
    }
}

TEST_F(PasswordTest, NewInstallationWritesARandomKeyAndOldTextsStillRead) {
    EXPECT_EQ(passwordKeyFile(), m_appDir + QStringLiteral("/Cipher.ini"));
    ASSERT_FALSE(QFile::exists(passwordKeyFile()));
    // A text stored by an earlier version, under the built-in key.
    CBlowfish builtIn;
    builtIn.setKey(data(defaultPasswordKey()), 8);
    // Ten characters and six zeros make two blocks. The size is given explicitly because the array
    // would otherwise end at the first zero.
    const QByteArray oldText =
        run(builtIn, QByteArray("operator-1\0\0\0\0\0\0", 16), CBlowfish::ModeEcb, true)
            .toHex()
            .toUpper();

    // The first encipherment creates the installation's own key, owner-only.
    const std::string first = stored("operator-1");
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(QFile::exists(passwordKeyFile()));
    struct stat info {};
    // The mode is read with stat so that the exact permission bits can be compared; the mask
    // removes the file type bits.
    ASSERT_EQ(::stat(QFile::encodeName(passwordKeyFile()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const QByteArray key = passwordKey();
    EXPECT_EQ(key.size(), 16);
    EXPECT_NE(key, defaultPasswordKey());
    EXPECT_NE(QByteArray::fromStdString(first), oldText);
    EXPECT_EQ(stored("operator-1"), first);  // the key stays

    // Another installation gets another key.
    QTemporaryDir otherHome;
    ASSERT_TRUE(otherHome.isValid());
    // The key follows the app folder of the service, so changing installations means releasing the
    // service and starting it on the other folder. Afterwards it is brought back to the first
    // folder, and the text stored there must still read, which shows that its key was kept in the
    // file.
    CInitLanguage::release();
    CInitLanguage::instance()->init(otherHome.path(), m_resDir);
    EXPECT_NE(stored("operator-1"), first);
    CInitLanguage::release();
    initLanguage();

    char plain[kPasswordBufferSize] = {};
    ASSERT_TRUE(decryptPassword(first.c_str(), plain));
    EXPECT_STREQ(plain, "operator-1");
    // The old text reads through the built-in key, tried second. (A fixed installation key here:
    // under a random one the old text would, about once in 256, pass the padding check first.)
    ASSERT_TRUE(setPasswordKey(QByteArray("an installation key")));
    std::memset(plain, 0, sizeof(plain));
    ASSERT_TRUE(decryptPassword(oldText.constData(), plain));
    EXPECT_STREQ(plain, "operator-1");
    // Keys of no bytes and of 57 are refused. The upper bound matches the 56 bytes Blowfish uses,
    // so no part of an accepted key is silently ignored.
    EXPECT_FALSE(setPasswordKey(QByteArray()));
    EXPECT_FALSE(setPasswordKey(QByteArray(57, 'k')));
}

// A new key that cannot be written (a disk that fills) leaves Cipher.ini with the key it held,
// and texts enciphered under it still read.
TEST_F(PasswordTest, AKeyThatCannotBeSavedKeepsTheOldKeyFile) {
    ASSERT_TRUE(setPasswordKey(QByteArray("the installation's key")));
    char hex[kPasswordBufferSize] = {};
    ASSERT_TRUE(encryptPassword("operator-1", hex, sizeof hex));
    QFile file(passwordKeyFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    {
        // Leaves room for the old file and eight bytes more. The new key is 48 bytes against 22
        // for the old one, so writing it must fail. The limit ends with this block, before the
        // file is read again.
        sendral::test::FileSizeLimit full(before.size() + 8);
        ASSERT_TRUE(full.Valid());
        EXPECT_FALSE(setPasswordKey(QByteArray(48, 'n')));
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing the raw bytes also catches a file that was cut short or partly overwritten, which
    // a mere check for existence would miss.
    EXPECT_EQ(file.readAll(), before);
    char plain[kPasswordBufferSize] = {};
    ASSERT_TRUE(decryptPassword(hex, plain));
    EXPECT_STREQ(plain, "operator-1");
}

TEST_F(PasswordTest, ClientsCreatingTheKeyTogetherAllGetTheOneKeyWritten) {
    ASSERT_FALSE(QFile::exists(passwordKeyFile()));
    // Several clients start together on a new installation (child processes released at once):
    // each must get the key that stands in Cipher.ini afterwards, or a text one of them stores
    // would never read again.
    constexpr int kClients = 4;
    // A starting gate: nothing is ever written to this pipe. The children wait in read until the
    // last write end is closed, which the parent does only after forking them all, so they go for
    // the key at nearly the same moment.
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    std::vector<std::pair<pid_t, int>> clients;
    for (int i = 0; i < kClients; ++i) {
        // One pipe per child, so that the keys cannot mix and an answer can be told from a missing
        // one.
        int answer[2];
        ASSERT_EQ(::pipe(answer), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child closes its own copy of the gate's write end; if it kept that open, its read
        // would never see the end. It leaves through _exit, so the teardown inherited from the
        // parent does not run in the child and remove the shared folder.
        if (pid == 0) {
            ::close(release[1]);
            ::close(answer[0]);
            char go = 0;
            (void)!::read(release[0], &go, 1);  // returns when the parent closes its end
            // This call creates the key if none stands yet, which is the step the children compete
            // for.
            const QByteArray key = passwordKey().toHex();
            (void)!::write(answer[1], key.constData(), static_cast<size_t>(key.size()));
            ::_exit(0);
        }
        ::close(answer[1]);
        clients.emplace_back(pid, answer[0]);
    }
    ::close(release[0]);
    ::close(release[1]);
    std::vector<QByteArray> keys;
    for (const auto& [pid, fd] : clients) {
        QByteArray key;
        char buffer[128];
        // A read may bring only part of the key, so it repeats until it returns 0. That end comes
        // once the child is gone, because the parent has already closed its own copy of the write
        // end.
        for (ssize_t n; (n = ::read(fd, buffer, sizeof(buffer))) > 0;) {
            key.append(buffer, static_cast<int>(n));
        }
        ::close(fd);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child that crashed or was killed must not pass for one that answered.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        keys.push_back(key);
    }
    // The parent has not asked for the key until now, so it gets the one the children left behind.
    // Sixteen bytes make 32 digits; an empty answer from a child would differ from it and fail
    // below.
    const QByteArray written = passwordKey().toHex();
    ASSERT_EQ(written.size(), 32);
    for (const QByteArray& key : keys) {
        EXPECT_EQ(key, written);
    }
}

// The limit counts UTF-8 bytes, not characters: 95 letters q fit, while 32 characters of three
// bytes each do not.
TEST_F(PasswordTest, QtFormReportsTooLongAndUnreadableApart) {
    const QString umlauts = QStringLiteral("p\u00e4ss \u5bc6\u7801");
    const struct {
        QString password;
        PasswordResult result;
    } cases[] = {
        {QString(), PasswordResult::Ok},
        {umlauts, PasswordResult::Ok},
        {QString(kPasswordMaxBytes, QLatin1Char('q')), PasswordResult::Ok},
        {QString(kPasswordMaxBytes + 1, QLatin1Char('q')), PasswordResult::TooLong},
        // 32 three-byte characters: 96 bytes, one more than fits.
        {QString(32, QChar(0x5bc6)), PasswordResult::TooLong},
    };
    for (const auto& c : cases) {
        // Starts with a recognisable value, so that a refusal can be seen to leave the caller's
        // text as it was.
        QByteArray text = "unchanged";
        EXPECT_EQ(encryptPassword(c.password, text), c.result) << c.password.size();
        if (c.result != PasswordResult::Ok) {
            EXPECT_EQ(text, QByteArray("unchanged"));
            continue;
        }
        QString back;
        EXPECT_EQ(decryptPassword(text, back), PasswordResult::Ok);
        // The null QString of the first case comes back as an empty string, and Qt treats the two
        // as equal here.
        EXPECT_EQ(back, c.password);
    }
    QString back;
    // An odd number of digits, characters that are not hex digits, and two digits followed by a
    // zero byte.
    for (const QByteArray& bad :
         {QByteArray("0A1"), QByteArray("zz"), QByteArray("00", 2) + '\0'}) {
        EXPECT_EQ(decryptPassword(bad, back), PasswordResult::Unreadable) << bad.constData();
    }

    // Without a place for the key, nothing is enciphered.
    CInitLanguage::release();
    // The folder is placed beneath Config.ini, which is then written as an ordinary file. No
    // folder can exist below a file, so Cipher.ini cannot be saved, and encryptPassword must give
    // up instead of using a key that would be lost.
    CInitLanguage::instance()->init(m_appDir + QStringLiteral("/Config.ini/home"), m_resDir);
    writeApp(QStringLiteral("Config.ini"), "");
    QByteArray text;
    EXPECT_EQ(encryptPassword(QStringLiteral("secret"), text), PasswordResult::KeyNotSaved);
    EXPECT_TRUE(text.isEmpty());
}

// A character that file names cannot carry becomes a percent sign and its decimal code, so "?"
// turns into %63 and ":" into %58. The percent sign itself, spaces and non-ASCII letters stay as
// they are.
TEST(FileHelpers, EscapeFileNameTable) {
    const struct {
        const char* name;
        const char* escaped;
    } cases[] = {
        {"Gate 1?:Cam", "Gate 1%63%58Cam"},
        {"a\\b/c:d*e?f<g>h!i\"j", "a%92b%47c%58d%42e%63f%60g%62h%33i%34j"},
        {"100% safe", "100% safe"},
        {"plain-name_01", "plain-name_01"},
        {"通道一", "通道一"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Holds old content on purpose: the result must replace it, even when the name is empty.
        QByteArray out("stale");
        escapeFileName(QString::fromUtf8(c.name), out);
        EXPECT_EQ(out, QByteArray(c.escaped)) << c.name;
    }
}

// The message is written literally and is not used as a format, so %s and %n appear in the file
// unchanged. A null message adds no line.
TEST_F(PasswordTest, ErrorLogAppendsTimedLinesAsWritten) {
    writeErrorLog("first %s %n line");
    writeErrorLog(nullptr);
    writeErrorLog("second");
    QFile log(m_appDir + QStringLiteral("/ErrorLog.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    // Two lines, each ending in a newline, split into three pieces, the last of them empty. A line
    // for the null message would make it four.
    ASSERT_EQ(lines.size(), 3);
    // Anchored at the end of the line, so nothing may follow the seconds. One or two digits are
    // accepted because the values may come without a leading zero.
    const QRegularExpression stamp(
        QStringLiteral(" : hour = \\d{1,2}, minute = \\d{1,2}, second = \\d{1,2}$"));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("first %s %n line : hour = ")));
    EXPECT_TRUE(stamp.match(lines[0]).hasMatch());
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("second : hour = ")));
    EXPECT_TRUE(lines[2].isEmpty());
}
