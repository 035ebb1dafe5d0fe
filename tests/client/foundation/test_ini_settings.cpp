// The ini store: lookups, writes in the file's own spelling, owner-only files, failed saves.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "client/foundation/IniSettings.h"
#include "tests/support/FileSizeLimit.h"

namespace {

// Drives CIniSettings against real files in a temporary folder and checks them from outside: with
// plain QSettings, with stat, by their raw bytes and by the folder's listing. Tests put a known
// text in place with write(), change values through a store, and let sync() or the end of the
// store's scope save them. Further helpers watch the modes of new files from a thread and set the
// file-creation mask, and a file size limit makes saves fail on demand. Many tests close the
// writing store in a block of its own, so that what follows sees the saved file.
class IniSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.isValid());
        m_path = m_temp.filePath(QStringLiteral("Config.ini"));
    }
    // The file is closed, and so flushed, when this returns, so a store opened next reads all the
    // bytes. A failed assertion here ends only this helper, not the test that called it.
    void write(const QByteArray& bytes) {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QTemporaryDir m_temp;
    QString m_path;
};

// Group and key names differ in case from the lookups on purpose, and the values cover UTF-8 text,
// an unquoted comma, a quoted comma and an escaped line break. Keys under [General] are addressed
// without a group, so the last one is looked up as plain "-52".
const QByteArray kConfig =
    "[Skin]\n"
    "LANGUAGE=Chinese\n"
    "style=Rovana\n"
    "[login_info]\n"
    "ServerIP=10.0.0.1\n"
    "[String]\n"
    "Tip.No Record=\xE6\xB2\xA1\xE6\x9C\x89\xE5\xBD\x95\xE5\x83\x8F\n"
    "tip.lower=lower text\n"
    "List=a, b\n"
    "Quoted=\"a, b\"\n"
    "Escaped=one\\ntwo\n"
    "[General]\n"
    "-52=Error.Invalid argument\n";

}  // namespace

TEST_F(IniSettingsTest, LookupIgnoresCaseOfGroupAndKey) {
    write(kConfig);
    const CIniSettings ini(m_path);
    const struct {
        const char* key;
        const char* expected;
    } cases[] = {
        {"skin/Language", "Chinese"},
        {"SKIN/language", "Chinese"},
        {"skin/Style", "Rovana"},
        {"Login_Info/ServerIP", "10.0.0.1"},
        {"LOGIN_INFO/serverip", "10.0.0.1"},
        {"String/Tip.No Record", "没有录像"},
        {"string/TIP.NO RECORD", "没有录像"},
        {"String/Tip.Lower", "lower text"},
        {"String/Quoted", "a, b"},
        {"String/Escaped", "one\ntwo"},
        {"-52", "Error.Invalid argument"},
        {"String/Absent", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.value(QString::fromUtf8(c.key)).toString(), QString::fromUtf8(c.expected))
            << c.key;
    }
    EXPECT_TRUE(ini.contains(QStringLiteral("sKiN/lAnGuAgE")));
    EXPECT_FALSE(ini.contains(QStringLiteral("skin/Colour")));
    // The fallback is returned only because the key is absent under any spelling.
    EXPECT_EQ(ini.value(QStringLiteral("skin/Colour"), 7).toInt(), 7);
}

TEST_F(IniSettingsTest, UnquotedCommaReadsAsListWithoutText) {
    write(kConfig);
    const CIniSettings ini(m_path);
    const QVariant list = ini.value(QStringLiteral("string/list"));
    EXPECT_EQ(list.toStringList(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // A list of two entries has no single text form in QVariant, so a caller that asks for a
    // string gets an empty one. A text with a comma therefore has to be quoted in the file, as the
    // Quoted key is.
    EXPECT_TRUE(list.toString().isEmpty());
}

TEST_F(IniSettingsTest, WritesKeepTheFilesSpellingAndReadBackThroughQSettings) {
    write(kConfig);
    {
        // Nothing calls sync() here: the values reach the file when the store goes out of scope,
        // which must happen before the plain reader opens it.
        CIniSettings ini(m_path);
        ini.setValue(QStringLiteral("skin/language"), QStringLiteral("English"));
        ini.setValue(QStringLiteral("Login_Info/UserName"), QStringLiteral("admin"));
        // The key UserName exists only as an unsaved change at this point. The second spelling
        // must find it there as well, or the file would end up with two user names.
        ini.setValue(QStringLiteral("login_info/username"), QStringLiteral("operator"));
        EXPECT_EQ(ini.value(QStringLiteral("LOGIN_INFO/USERNAME")).toString(),
                  QStringLiteral("operator"));
    }
    // Plain QSettings matches the case of keys here, so it shows the spelling that is really in
    // the file, which CIniSettings would hide.
    const QSettings plain(m_path, QSettings::IniFormat);
    EXPECT_EQ(plain.value(QStringLiteral("Skin/LANGUAGE")).toString(), QStringLiteral("English"));
    EXPECT_FALSE(plain.contains(QStringLiteral("skin/language")));
    EXPECT_EQ(plain.value(QStringLiteral("login_info/UserName")).toString(),
              QStringLiteral("operator"));
    const QStringList keys = plain.allKeys();
    EXPECT_EQ(keys.filter(QStringLiteral("username"), Qt::CaseInsensitive).size(), 1);
}

TEST_F(IniSettingsTest, WrittenFileIsOwnerOnlyAndAReadOnlyOpenChangesNothing) {
    write(kConfig);
    // Sets 0644 outright, so the test does not depend on the mask it was started with.
    QFile::setPermissions(
        m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    {
        const CIniSettings reader(m_path);
        reader.value(QStringLiteral("skin/Style"));
    }
    EXPECT_TRUE(QFile::permissions(m_path) & QFile::ReadOther);

    {
        CIniSettings writer(m_path);
        writer.setValue(QStringLiteral("skin/Style"), QStringLiteral("Blue"));
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(m_path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // This path does not exist yet, so it covers the mode of a created file, where the part above
    // covers one that was replaced.
    const QString fresh = m_temp.filePath(QStringLiteral("sound.ini"));
    {
        CIniSettings writer(fresh);
        writer.setValue(QStringLiteral("VIDEO_LOST/Path"), QStringLiteral("/x.wav"));
    }
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

namespace {

// Watches a folder from a thread of its own and notes the mode of every file that appears in it
// (created or moved in), as soon as it appears.
class FolderModeWatch {
public:
    // The watch is in place before the constructor returns. Files that appear from then on are
    // queued by the kernel, even if the thread has not run yet.
    explicit FolderModeWatch(const QString& folder)
        : m_folder(folder),
          m_inotify(::inotify_init1(IN_CLOEXEC)),
          m_stop(::eventfd(0, EFD_CLOEXEC)) {
        m_watch = ::inotify_add_watch(m_inotify, QFile::encodeName(folder).constData(),
                                      IN_CREATE | IN_MOVED_TO);
        // The thread starts in the body rather than in the initializer list, because it uses
        // m_seen, which is declared after m_thread and would not be constructed yet.
        m_thread = std::thread([this] { run(); });
    }
    ~FolderModeWatch() {
        // The thread must be joined before the descriptors it polls are closed, and destroying a
        // thread that is still joinable would end the program.
        finish();
        ::close(m_inotify);
        ::close(m_stop);
    }
    bool valid() const { return m_inotify >= 0 && m_stop >= 0 && m_watch >= 0; }
    // Stops watching; afterwards seen() is complete.
    void finish() {
        // After the join the thread is no longer joinable, so the destructor's call does nothing
        // when a test has already called this.
        if (m_thread.joinable()) {
            // An eventfd takes writes of exactly eight bytes. The value stays unread, so the stop
            // request remains pending until the thread looks at it.
            const uint64_t one = 1;
            EXPECT_EQ(::write(m_stop, &one, sizeof(one)), static_cast<ssize_t>(sizeof(one)));
            m_thread.join();
        }
    }
    // File name -> widest mode seen for it.
    const std::map<std::string, mode_t>& seen() const { return m_seen; }

private:
    // Sleeps in poll without a time limit until a file appears or finish() writes to the eventfd,
    // and passes the name in each event to note().
    void run() {
        // The buffer is read through inotify_event pointers, so it needs that type's alignment.
        // One read can return several events.
        alignas(inotify_event) char buffer[4096];
        pollfd fds[] = {{m_inotify, POLLIN, 0}, {m_stop, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                return;
            }
            if (fds[0].revents & POLLIN) {
                const ssize_t length = ::read(m_inotify, buffer, sizeof(buffer));
                for (ssize_t at = 0; at < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    if (event->len > 0) {
                        note(event->name);
                    }
                    // Records vary in length: len counts the name with its padding. "Config.ini"
                    // takes 11 bytes with its terminator and is padded to 16, so the next record
                    // starts 16 + 16 = 32 bytes on.
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
                continue;  // drain every event before looking at the stop request
            }
            if (fds[1].revents & POLLIN) {
                return;
            }
        }
    }
    // Reads the mode at the time the event is handled. A file that has been renamed or removed by
    // then leaves no entry under that name.
    void note(const std::string& name) {
        struct stat info {};
        const QByteArray path = QFile::encodeName(m_folder) + '/' + QByteArray(name.c_str());
        if (::stat(path.constData(), &info) == 0) {
            // Modes are combined, not overwritten: 0644 seen once and 0600 later still leaves
            // 0644, so a later narrowing cannot hide a wide start.
            m_seen[name] |= info.st_mode & 0777;
        }
    }

    QString m_folder;
    int m_inotify;
    int m_stop;
    int m_watch = -1;
    std::thread m_thread;
    // Filled by the watching thread without a lock, so it may be read only after finish() has
    // joined that thread.
    std::map<std::string, mode_t> m_seen;
};

// Sets the process's file-creation mask for one scope.
class ScopedUmask {
public:
    // umask() installs the new mask and returns the one before it, which is kept for the
    // destructor. The mask belongs to the whole process, so other threads are affected too.
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

}  // namespace

TEST_F(IniSettingsTest, NewSecretFilesNeverAppearWiderThanOwnerOnly) {
    const ScopedUmask usualMask(022);  // what a plain create would give: 0644
    for (const char* name : {"Config.ini", "Cipher.ini"}) {
        SCOPED_TRACE(name);
        const QString path = m_temp.filePath(QString::fromLatin1(name));
        // Declared before the store, so that the watch is already running when the first file is
        // created.
        FolderModeWatch watch(m_temp.path());
        ASSERT_TRUE(watch.valid());
        {
            CIniSettings writer(path);
            writer.setValue(QStringLiteral("Login_Info/Password"), QStringLiteral("0123ABCD"));
            EXPECT_TRUE(writer.sync());
            // A change after the sync makes a second save when the block ends, so both creating
            // the file and saving over it are watched.
            writer.setValue(QStringLiteral("Login_Info/UserName"), QStringLiteral("admin"));
        }
        watch.finish();
        bool sawTheFile = false;
        for (const auto& [file, mode] : watch.seen()) {
            const bool lock = QString::fromStdString(file).endsWith(QLatin1String(".lock"));
            // rfind at position 0 tests for a prefix. Names that merely begin with the target's
            // name are checked as well, since a temporary copy holds the same secret.
            if (file.rfind(name, 0) != 0 || lock) {
                continue;  // the lock file holds no secret
            }
            // Only the exact name counts. Without this a watch that noticed nothing would let the
            // test pass.
            sawTheFile = sawTheFile || file == name;
            // The mask 077 keeps the group and other bits: 0600 gives 0, while 0644 would give 044
            // and fail.
            EXPECT_EQ(mode & 077, 0u) << file << " appeared with mode " << std::oct << mode;
        }
        EXPECT_TRUE(sawTheFile);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

TEST_F(IniSettingsTest, FailedSaveIsReported) {
    CIniSettings good(m_path);
    good.setValue(QStringLiteral("skin/Style"), QStringLiteral("Blue"));
    EXPECT_TRUE(good.sync());
    EXPECT_EQ(good.status(), QSettings::NoError);

    // A folder that cannot exist: its parent is a file.
    write(kConfig);
    // Config.ini was just written as a regular file, so a path below it can neither be opened nor
    // have its folder made.
    CIniSettings bad(m_path + QStringLiteral("/Config.ini"));
    bad.setValue(QStringLiteral("skin/Style"), QStringLiteral("Blue"));
    // A message handler is a plain function pointer, so the lambda cannot capture anything; a
    // static list is the way to reach it. It outlives the test, hence the clear() before use.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg) {
                warnings << text;
            }
        });
    EXPECT_FALSE(bad.sync());
    // The earlier handler goes back before the checks, so that later messages are not swallowed by
    // the list.
    qInstallMessageHandler(before);
    EXPECT_EQ(bad.status(), QSettings::AccessError);
    // The log names the file and why: the pages only say that the save failed.
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings[0].contains(bad.lastError())) << warnings[0].toStdString();
    EXPECT_TRUE(bad.lastError().contains(m_path)) << bad.lastError().toStdString();
}

// A save on a disk that fills: the file keeps its old bytes, the save says it failed, and the
// refused values come back neither through this store nor through any later one on the file.
TEST_F(IniSettingsTest, ASaveThatCannotBeWrittenKeepsTheOldFileAndDropsItsValues) {
    write(kConfig);
    const QByteArray before = [this] {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    {
        CIniSettings ini(m_path);
        ini.setValue(QStringLiteral("LocalSet_Info/RecordPath"), QString(400, QLatin1Char('r')));
        ini.setValue(QStringLiteral("skin/language"), QStringLiteral("Refused"));
        // The limit leaves 64 bytes beyond the old size. The path of 400 characters alone exceeds
        // that, so the old file fits and the new one cannot.
        sendral::test::FileSizeLimit full(before.size() + 64);
        ASSERT_TRUE(full.Valid());
        EXPECT_FALSE(ini.sync());
        EXPECT_EQ(ini.status(), QSettings::AccessError);
        EXPECT_TRUE(ini.lastError().contains(m_path)) << ini.lastError().toStdString();
        // The refused value has left the store's memory too: the lookup gives what the file still
        // holds.
        EXPECT_EQ(ini.value(QStringLiteral("skin/language")).toString(), QStringLiteral("Chinese"));
    }
    { const CIniSettings another(m_path); }
    {
        // The limit is gone, so this save succeeds. Had the refused values stayed pending anywhere
        // in the process for this path, they would reach the file now.
        CIniSettings writer(m_path);
        writer.setValue(QStringLiteral("login_info/ServerPort"), 9000);
        EXPECT_TRUE(writer.sync());
    }
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    EXPECT_FALSE(after.contains("Refused")) << after.constData();
    EXPECT_FALSE(after.contains("rrrr")) << after.constData();
    EXPECT_TRUE(after.contains("ServerPort=9000")) << after.constData();
    EXPECT_TRUE(after.contains("LANGUAGE=Chinese")) << after.constData();
    // The listing includes hidden files, so a forgotten temporary or lock file shows up beside
    // Config.ini.
    const QStringList strays =
        QDir(m_temp.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(strays, QStringList{QStringLiteral("Config.ini")}) << strays.join(' ').toStdString();
}

// Two saves of one size within one tick of the file system's clock: the second is read back.
TEST_F(IniSettingsTest, QuickSavesOfOneSizeReadBackTheLast) {
    for (int i = 0; i < 20; ++i) {
        CIniSettings ini(m_path);
        // The values run from 100 to 119, three digits each, so the file keeps its size. A store
        // that judged by size and time stamp alone could take the new file for the one it had
        // already read.
        ini.setValue(QStringLiteral("LocalSet_Info/RecordSize"), 100 + i);
        ASSERT_TRUE(ini.sync());
        // The fresh store is opened while the writing one is still alive, so the value has to be
        // visible without closing the writer.
        EXPECT_EQ(CIniSettings(m_path).value(QStringLiteral("localset_info/recordsize")).toInt(),
                  100 + i);
    }
}

TEST_F(IniSettingsTest, OneStoreSharedByReadingThreads) {
    write(kConfig);
    CIniSettings ini(m_path);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&ini, &wrong] {
            for (int i = 0; i < 300; ++i) {
                // The key's case differs from the file's, so each of the 1200 concurrent reads
                // goes through the lookup that ignores case. The threads only count mismatches,
                // and the one check follows after the joins.
                if (ini.value(QStringLiteral("string/tip.no record")).toString() !=
                    QString::fromUtf8("没有录像")) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

namespace {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// A Config.ini that is a link to a file in another folder: a save that fits replaces the file the
// link names and keeps the link; one that cannot be written leaves that file's old bytes and
// says why, with the system's own reason.
TEST_F(IniSettingsTest, ALinkedFileKeepsItsOldBytesWhenASaveCannotBeWritten) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString real = elsewhere.filePath(QStringLiteral("Config.ini"));
    {
        QFile file(real);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kConfig);
    }
    ASSERT_TRUE(QFile::link(real, m_path));
    {
        CIniSettings ini(m_path);
        ini.setValue(QStringLiteral("skin/style"), QStringLiteral("Blue"));
        ASSERT_TRUE(ini.sync()) << ini.lastError().toStdString();
    }
    EXPECT_TRUE(QFileInfo(m_path).isSymLink());
    const QByteArray before = fileBytes(real);
    EXPECT_TRUE(before.contains("style=Blue")) << before.constData();

    CIniSettings ini(m_path);
    // The change is made before the limit applies, so the failure belongs to the save alone.
    ini.setValue(QStringLiteral("LocalSet_Info/RecordPath"), QString(400, QLatin1Char('r')));
    {
        // The size is taken from the linked file after the first save, so the limit fits what is
        // there now and not the 400 added characters.
        sendral::test::FileSizeLimit full(before.size() + 64);
        ASSERT_TRUE(full.Valid());
        EXPECT_FALSE(ini.sync());
    }
    EXPECT_EQ(fileBytes(real), before);
    EXPECT_TRUE(QFileInfo(m_path).isSymLink());
    // EFBIG is the system's error for a write past the file size limit. Its text is built with
    // strerror, because the wording depends on the locale.
    EXPECT_TRUE(ini.lastError().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << ini.lastError().toStdString();
    // Both folders are searched, since a temporary file could be left beside the link or beside
    // the file it names. The link itself is listed as a file in the first.
    for (const QTemporaryDir* folder : {&m_temp, &elsewhere}) {
        const QStringList strays =
            QDir(folder->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_EQ(strays, QStringList{QStringLiteral("Config.ini")})
            << strays.join(' ').toStdString();
    }
}

// Texts that Qt reads with a warning: each saves, and the saved file reads back clean with the
// old keys and the new one.
TEST_F(IniSettingsTest, AFileReadWithAWarningSavesAndReadsBackClean) {
    // The NUL case gives its length explicitly, because a conversion from a plain C string would
    // stop at the inner NUL and drop the end of the text.
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"byte-order mark", QByteArray("\xEF\xBB\xBF") + kConfig},
        {"section without its bracket", kConfig + "[Open\nKey=1\n"},
        {"key line without '='", kConfig + "[Bare]\nlonely\n"},
        {"NUL byte", kConfig + QByteArray("[Nul]\nA=1\0\n", 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        {
            CIniSettings ini(m_path);
            ini.setValue(QStringLiteral("login_info/ServerPort"), 9000);
            EXPECT_TRUE(ini.sync()) << ini.lastError().toStdString();
            // A warning left over from reading must not be reported as a full disk.
            EXPECT_FALSE(ini.lastError().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
        }
        QSettings plain(m_path, QSettings::IniFormat);
        plain.setIniCodec("UTF-8");
        // QSettings reports a format error for text it cannot parse cleanly, so this shows that
        // the save rewrote the odd text in proper form.
        EXPECT_EQ(plain.status(), QSettings::NoError);
        EXPECT_EQ(plain.value(QStringLiteral("login_info/ServerPort")).toInt(), 9000);
        EXPECT_EQ(plain.value(QStringLiteral("Skin/LANGUAGE")).toString(),
                  QStringLiteral("Chinese"));
    }
}
