// The language service: text lookups, language choice and list, skin and style sheet paths.

#include "tests/client/foundation/FoundationFixture.h"

namespace {

// Drives CInitLanguage through its public calls against small language, skin and Config.ini files
// that the tests write into temporary folders. The service is a singleton that reads its
// configuration in init, so a test writes Config.ini first, then starts the service, and must
// release it before another configuration can take effect. Boxes the service opens are collected
// in m_boxes, where tests count them and check their wording. The last test leaves the fixture out
// and runs the service on the built resources instead.
const QByteArray kEnglishStrings =
    "System.Prompt=Prompt\n"
    "Tip.No Record=No record\n"
    "tip.lower case=Found in lower case\n"
    "Tip.Comma=one, two\n"
    "Tip.Quoted=\"one, two\"\n"
    "Tip.Empty=\n"
    "Tip.Newline=a\\nb\n"
    "file:%251 load failed!=File %1 failed\n";

class InitLanguageTest : public FoundationFixture {
protected:
    void SetUp() override {
        FoundationFixture::SetUp();
        writeLanguage(QStringLiteral("English.lang"), "English", kEnglishStrings);
        writeLanguage(QStringLiteral("Chinese.lang"), "Chinese",
                      "System.Prompt=\xE6\x8F\x90\xE7\xA4\xBA\n");
        writeRes(QStringLiteral("skin/Rovana/skin.xml"),
                 "<Skin><Color><c name=\"#Text\" value=\"#102030\"/></Color></Skin>");
    }
    // Only writes the file; a service already initialised does not pick it up. Call it before
    // init.
    void configure(const QByteArray& skinGroup) {
        writeApp(QStringLiteral("Config.ini"), skinGroup);
    }
};

}  // namespace

TEST_F(InitLanguageTest, TextLookupTable) {
    configure("[skin]\nLanguage=English\n");
    CInitLanguage* service = initLanguage();
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"System.Prompt", "Prompt"},
        {"system.prompt", "Prompt"},  // keys match without regard to case
        {"Tip.Lower Case", "Found in lower case"},
        {"Tip.Missing key", "Tip.Missing key"},  // a missing key shows as itself
        {"Tip.Comma", "Tip.Comma"},              // an unquoted comma makes a list: no text
        {"Tip.Quoted", "one, two"},
        {"Tip.Empty", "Tip.Empty"},
        {"Tip.Newline", "a\nb"},
        {"file:%1 load failed!", "File %1 failed"},
        {"", ""},
    };
    // The file spells one key with %25, the ini escape for a percent sign, so "file:%251 load
    // failed!" is looked up as "file:%1 load failed!". The %1 in its text comes back unfilled, for
    // the caller to replace.
    for (const auto& c : cases) {
        EXPECT_EQ(service->getString(QString::fromUtf8(c.key)), QString::fromUtf8(c.text)) << c.key;
    }
    // Neither start-up nor a failed lookup may open a box; a missing text shows only as its key.
    EXPECT_TRUE(m_boxes.isEmpty());
}

// The index follows the file name order: Chinese.lang is 0 and English.lang is 1. A configured
// name that matches no file is kept as the current language, yet its index is also 0, so only the
// empty languageFilePath tells "none selected" from "Chinese selected".
TEST_F(InitLanguageTest, LanguageChosenByConfigAndSwitchedAtNextStart) {
    const struct {
        const char* config;
        const char* language;
        const char* prompt;
        int index;
        bool selected;
    } cases[] = {
        {"[skin]\nLanguage=Chinese\n", "Chinese", "提示", 0, true},
        {"[skin]\nLanguage=English\n", "English", "Prompt", 1, true},
        {"", "English", "Prompt", 1, true},                                    // no [skin] group
        {"[skin]\nLanguage=\n", "English", "Prompt", 1, true},                 // empty value
        {"[skin]\nLanguage=chinese\n", "chinese", "System.Prompt", 0, false},  // case must match
        {"[skin]\nLanguage=Klingon\n", "Klingon", "System.Prompt", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        configure(c.config);
        // The old instance has to go after the file is rewritten and before the next start, or the
        // service would still answer from the previous case.
        CInitLanguage::release();
        CInitLanguage* service = initLanguage();
        EXPECT_EQ(service->currentLanguage(), QString::fromUtf8(c.language));
        EXPECT_EQ(service->getString(QStringLiteral("System.Prompt")), QString::fromUtf8(c.prompt));
        EXPECT_EQ(service->currentLanguageIndex(), c.index);
        EXPECT_EQ(service->languageFilePath().isEmpty(), !c.selected);
    }
}

// Five files lie in the folder but three are listed: Nameless.lang has an empty language name and
// English.qm has the wrong extension. AEnglish.lang sorts before Chinese.lang and English.lang, so
// of the two files named English it is the one at index 0 and the one selected.
TEST_F(InitLanguageTest, LanguageListSortedByFileNameAndFirstOfTwoNamesakesWins) {
    writeLanguage(QStringLiteral("AEnglish.lang"), "English", "System.Prompt=First\n");
    writeLanguage(QStringLiteral("Nameless.lang"), "", "System.Prompt=Never\n");
    writeRes(QStringLiteral("Language/English.qm"), "not a language file");
    configure("[skin]\nLanguage=English\n");
    CInitLanguage* service = initLanguage();

    const QList<LanguageFileInfo> list = service->languages();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].path, m_resDir + QStringLiteral("/Language/AEnglish.lang"));
    EXPECT_EQ(list[1].language, QStringLiteral("Chinese"));
    EXPECT_EQ(list[2].language, QStringLiteral("English"));
    EXPECT_EQ(list[2].author, QStringLiteral("tests"));
    EXPECT_EQ(service->languageName(1), QStringLiteral("Chinese"));
    // With three entries the valid indexes are 0 to 2; one past the end and a negative index both
    // give an empty name.
    EXPECT_EQ(service->languageName(3), QString());
    EXPECT_EQ(service->languageName(-1), QString());
    EXPECT_EQ(service->getString(QStringLiteral("System.Prompt")), QStringLiteral("First"));
    EXPECT_EQ(service->languageFilePath(), list[0].path);
}

TEST_F(InitLanguageTest, FoldersSkinAndStyleSheetPaths) {
    configure("[skin]\nStyle=Blue\n");
    CInitLanguage* service = CInitLanguage::instance();
    // Backslashes throughout plus a trailing one, and a trailing slash on the resource folder
    // below: init has to bring both to forward slashes with no separator at the end, because later
    // paths are built by appending "/skin/...".
    QString windowsApp = m_appDir;
    windowsApp.replace(QLatin1Char('/'), QLatin1Char('\\'));
    service->init(windowsApp + QLatin1Char('\\'), m_resDir + QLatin1Char('/'));
    EXPECT_EQ(service->appPath(), m_appDir);  // Config.ini was found through the slashes
    EXPECT_EQ(service->resourcePath(), m_resDir);
    EXPECT_EQ(service->skinName(), QStringLiteral("Blue"));
    EXPECT_EQ(service->skinPath(), m_resDir + QStringLiteral("/skin/Blue"));
    EXPECT_EQ(service->styleSheetPath(), m_resDir + QStringLiteral("/skin/Blue/style.ss"));
    // The Blue skin has no skin.xml: one warning, worded in the selected language.
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Warning);
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("Prompt"));
    // This text is the "file:%1 load failed!" entry of English.lang with the path filled in, so
    // the language must be loaded before the skin is checked.
    EXPECT_EQ(m_boxes[0].text,
              QStringLiteral("File %1 failed").arg(service->skinPath() + "/skin.xml"));

    CInitLanguage::release();
    configure("");
    CInitLanguage* renamed = CInitLanguage::instance();
    // The folder name is set between instance and init, so it is in place when init works out the
    // skin path. With no Style configured, the skin name falls back to Rovana.
    renamed->setSkinFolderName(QStringLiteral("themes"));
    renamed->init(m_appDir, m_resDir);
    EXPECT_EQ(renamed->skinPath(), m_resDir + QStringLiteral("/themes/Rovana"));
}

// A style is taken as one folder name directly under skin. Separators of either kind, "..", and
// absolute paths make the service fall back to Rovana, while a space is allowed.
TEST_F(InitLanguageTest, StyleThatLeavesTheSkinFolderIsRefused) {
    const struct {
        const char* style;
        const char* folder;
    } cases[] = {
        {"Rovana", "Rovana"}, {"Blue Sky", "Blue Sky"}, {"../../etc", "Rovana"}, {"a/b", "Rovana"},
        {"a\\\\b", "Rovana"}, {"..", "Rovana"},         {"/tmp/skin", "Rovana"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        // The value is quoted, so the ini reader resolves escapes in it: the two backslashes in
        // the case a\\b reach the service as a single one.
        configure(QByteArray("[skin]\nStyle=\"") + c.style + "\"\n");
        CInitLanguage* service = initLanguage();
        EXPECT_EQ(service->skinName(), QString::fromUtf8(c.folder));
        EXPECT_EQ(service->skinPath(), m_resDir + QStringLiteral("/skin/") + c.folder);
        CInitLanguage::release();
    }
}

TEST_F(InitLanguageTest, NoLanguageFolderWarnsOnceAndShowsKeys) {
    QDir(m_resDir + QStringLiteral("/Language")).removeRecursively();
    configure("[skin]\nLanguage=English\n");
    CInitLanguage* service = initLanguage();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Warning);
    // No language file is left to supply System.Prompt, and the lookup below returns the bare key,
    // so this title is a built-in text and not a translation.
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("Prompt"));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("Get language infomations failed"));
    EXPECT_TRUE(service->languages().isEmpty());
    EXPECT_EQ(service->getString(QStringLiteral("System.Prompt")), QStringLiteral("System.Prompt"));
}

TEST_F(InitLanguageTest, EmptyFolderMeansThePerUserFolder) {
    qputenv("SENDRAL_HOME", QFile::encodeName(m_appDir));
    configure("[skin]\nLanguage=English\n");
    CInitLanguage* service = CInitLanguage::instance();
    service->init(QString(), m_resDir);
    // The variable belongs to the whole process, so it is cleared as soon as init has run. The
    // checks after it also show that the folder was settled during init and is not looked up
    // again.
    qunsetenv("SENDRAL_HOME");
    EXPECT_EQ(service->appPath(), m_appDir);
    EXPECT_EQ(service->currentLanguage(), QStringLiteral("English"));
}

TEST(InitLanguageShipped, BuiltResourcesSelectEnglishOrChinese) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // No box is expected with the built resources, so the presenter turns any box into a test
    // failure. It still answers Ok, which lets the run go on. The previous presenter is put back
    // at the end.
    const ModalBoxPresenter previous = setModalBoxPresenter([](const ModalBoxRequest& r) {
        ADD_FAILURE() << "unexpected box: " << r.text.toStdString();
        return ModalBoxButton::Ok;
    });
    const struct {
        const char* config;
        const char* prompt;
    } cases[] = {{"", "Prompt"}, {"[skin]\nLanguage=Chinese\n", "提示"}};
    for (const auto& c : cases) {
        QFile config(home.filePath(QStringLiteral("Config.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(c.config);
        config.close();
        CInitLanguage::release();
        CInitLanguage* service = CInitLanguage::instance();
        // Without a second argument the service finds its resource folder by itself; only the
        // folder with Config.ini is temporary.
        service->init(home.path());
        EXPECT_EQ(service->getString(QStringLiteral("System.Prompt")), QString::fromUtf8(c.prompt));
        EXPECT_TRUE(QFileInfo(service->styleSheetPath()).isFile());
    }
    CInitLanguage::release();
    setModalBoxPresenter(previous);
}
