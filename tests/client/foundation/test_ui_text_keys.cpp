// The one place that reports UI text keys used in the code but missing from the English
// language file. Keys written as a literal inside getString(...) are found in the sources of
// client/, embed/ and browser/; keys composed at run time are listed in kComposedKeys below.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "client/foundation/AppFolders.h"
#include "client/foundation/IniSettings.h"

namespace {

// UI text keys that the code builds at run time, so that no literal names them whole
// (for example "Desktop.Split" followed by a window count). Add them here as pages land.
const QStringList kComposedKeys = {
    // The controller's mail labels, device type names and record types (client/controller).
    QStringLiteral("Device Type:"), QStringLiteral("Device IP:"), QStringLiteral("Device ID:"),
    QStringLiteral("Device Name:"), QStringLiteral("Channel Num:"), QStringLiteral("Channel ID:"),
    QStringLiteral("Triggering Time:"), QStringLiteral("Type"), QStringLiteral("Unknown"),
    QStringLiteral("AutoRegister"), QStringLiteral("Playback.Record"),
    QStringLiteral("Playback.AlarmRecord"), QStringLiteral("Playback.MotionRecord"),
    QStringLiteral("Playback.GeneralRecord"), QStringLiteral("Playback.ManualRecord"),
    QStringLiteral("Playback.Picture"), QStringLiteral("Playback.AlarmPicture"),
    QStringLiteral("Playback.MotionPicture"), QStringLiteral("Playback.GeneralPicture"),
    QStringLiteral("Playback.ManualPicture"), QStringLiteral("Tip.ReLogin successfully"),
    QStringLiteral("Tip.CMS disconnected"), QStringLiteral("Tip.Device[%s] is online"),
    QStringLiteral("Tip.Device[%s] is offline"), QStringLiteral("Tip.Capture faild!"),
    QStringLiteral("Tip.Warnning, User has been modifyed!"),
    QStringLiteral("Tip.User has been locked!"), QStringLiteral("Tip.Will you restart now?"),
    QStringLiteral("Alarm.Device disconnect"),
    // The notices of failed mails, by the failed step (client/controller).
    QStringLiteral("Connect email server failed, please check server ip and port"),
    QStringLiteral("Email server response error"), QStringLiteral("Email server auth login failed"),
    QStringLiteral("Send email failed, please check your user name and password"),
    QStringLiteral("Send email failed, please check receive email address"),
    QStringLiteral("Send email failed, unknown type"),
    QStringLiteral("Send email content failed, unknown type"),
    QStringLiteral("Quit email server failed"),
    // The e-mail settings dialog's prompts for a setting that does not fit and for a port out
    // of range (client/alarm).
    QStringLiteral("Tip.Email setting too long"), QStringLiteral("Tip.Email port out of range"),
    // The live page's menu entries, play modes and split buttons (client/live).
    QStringLiteral("Monitor.Major"), QStringLiteral("Monitor.Accessory"),
    QStringLiteral("Monitor.OpenAll"), QStringLiteral("Monitor.CloseAll"),
    QStringLiteral("Monitor.OpenGroup"), QStringLiteral("Monitor.CloseGroup"),
    QStringLiteral("Video.Talk"), QStringLiteral("Video.CloseAllWindows"),
    QStringLiteral("Video.CloseWindow"), QStringLiteral("Video.Audio"), QStringLiteral("Video.OSD"),
    QStringLiteral("Video.LocalRange"), QStringLiteral("Video.Capture"),
    QStringLiteral("Video.Record"), QStringLiteral("Video.Tour"),
    QStringLiteral("Video.ExitFullScreen"), QStringLiteral("Video.MostRealtime"),
    QStringLiteral("Video.Realtime"), QStringLiteral("Video.Fluent"),
    QStringLiteral("Video.RelativelyFluent"), QStringLiteral("Video.VeryFluent"),
    QStringLiteral("Video.VeryVeryFluent"), QStringLiteral("Video.MostFluent"),
    QStringLiteral("Desktop.Split1"), QStringLiteral("Desktop.Split4"),
    QStringLiteral("Desktop.Split9"), QStringLiteral("Desktop.Split16"),
    QStringLiteral("Desktop.Split25"), QStringLiteral("Desktop.Split36"),
    QStringLiteral("Desktop.Split64"), QStringLiteral("Tip.AlarmSetTip"),
    QStringLiteral("Tip.TourTip"), QStringLiteral("Tip.EMapTip"), QStringLiteral("Tip.DecSetTip"),
    QStringLiteral("Tip.LocalConfigTip"), QStringLiteral("Tip.AnalogWallTip"),
    // The alarm manager's alarm texts and the alarm video pop-up's form (client/services/alarm,
    // client/alarm).
    QStringLiteral("Alarm.video lost"), QStringLiteral("Alarm.outer alarm"),
    QStringLiteral("Alarm.motion detect"), QStringLiteral("Alarm.video cover"),
    QStringLiteral("Alarm.Video Analyze"), QStringLiteral("Title.AlarmLink"),
    QStringLiteral("Alarm.Number of waiting alarms:"), QStringLiteral("Alarm.Next alarm source:"),
    QStringLiteral("Alarm.Next link video:"), QStringLiteral("Alarm.ScreenDivision"),
    QStringLiteral("Alarm.StartTalk"), QStringLiteral("Alarm.Next"),
    // The decoder output box's menu, sync box and prompts (client/tour).
    QStringLiteral("Preview"), QStringLiteral("Decoder.SyncWndMode"),
    QStringLiteral("Tip.The configuration failed! May the device not support this split."),
    QStringLiteral("Tip.Can't set the decoder own channel!"),
    QStringLiteral("Tip.Failed to get the configuration!"), QStringLiteral("Tip.Upload Failed!"),
    // The decoder configuration page's form, menu and prompts (client/tour).
    QStringLiteral("Decoder.Scheme"), QStringLiteral("Decoder.New"),
    QStringLiteral("Decoder.Modify"), QStringLiteral("Decoder.Delete"),
    QStringLiteral("Decoder.save"), QStringLiteral("Decoder.Cameras"),
    QStringLiteral("Decoder.Preview"), QStringLiteral("Playback.Delete"),
    QStringLiteral("New Scheme"), QStringLiteral("Scheme Name:"),
    QStringLiteral("Tip.Current Scheme has not been saved, do you want to save it or not?"),
    QStringLiteral("Tip.Upload successfully!"), QStringLiteral("Title.Decoder")};

// Literals that begin a key the code completes at run time (the rest is in kComposedKeys).
const QStringList kComposedPrefixes = {QStringLiteral("Desktop.Split")};

QString sourceRoot() {
    return QString::fromUtf8(SENDRAL_TEST_SOURCE_DIR);
}

QString unescapeCLiteral(const QString& literal) {
    QString text;
    for (int i = 0; i < literal.size(); ++i) {
        if (literal[i] == QLatin1Char('\\') && i + 1 < literal.size()) {
            const QChar next = literal[++i];
            text += next == QLatin1Char('n')   ? QChar('\n')
                    : next == QLatin1Char('t') ? QChar('\t')
                                               : next;
        } else {
            text += literal[i];
        }
    }
    return text;
}

// Every key written as a literal argument of getString(...), with where it was found.
QMap<QString, QString> keysUsedInCode() {
    static const QRegularExpression call(QStringLiteral(
        "getString\\s*\\(\\s*(?:(?:QString|QStringLiteral|QLatin1String|tr)\\s*\\(\\s*)?"
        "\"((?:[^\"\\\\]|\\\\.)*)\"\\s*\\)?\\s*\\)"));
    QMap<QString, QString> keys;
    for (const char* folder : {"client", "embed", "browser"}) {
        QDirIterator it(sourceRoot() + QLatin1Char('/') + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QString source = QString::fromUtf8(file.readAll());
            QRegularExpressionMatchIterator matches = call.globalMatch(source);
            while (matches.hasNext()) {
                keys.insert(unescapeCLiteral(matches.next().captured(1)), it.filePath());
            }
        }
    }
    return keys;
}

// The sources of the program's windows, with adjacent string literals joined as the compiler
// joins them: (path, text).
QList<QPair<QString, QString>> clientSources() {
    static const QRegularExpression adjacent(QStringLiteral("\"\\s*\n\\s*\""));
    QList<QPair<QString, QString>> sources;
    for (const char* folder : {"client", "embed", "browser"}) {
        QDirIterator it(sourceRoot() + QLatin1Char('/') + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly)) {
                QString text = QString::fromUtf8(file.readAll());
                text.replace(adjacent, QString());
                sources << qMakePair(it.filePath(), text);
            }
        }
    }
    return sources;
}

// The key groups ("Tip", "PtzControl", ...) of both language files and of the code's own panels.
QSet<QString> keyGroups(const QList<const CIniSettings*>& files) {
    QSet<QString> groups = {QStringLiteral("color"),    QStringLiteral("ptzcontrol"),
                            QStringLiteral("ptz"),      QStringLiteral("tour"),
                            QStringLiteral("playback"), QStringLiteral("title"),
                            QStringLiteral("tip")};
    for (const CIniSettings* file : files) {
        for (const QString& key : file->allKeys()) {
            const QStringList parts = key.split(QLatin1Char('/'));
            if (parts.size() == 2 && parts[1].contains(QLatin1Char('.'))) {
                groups.insert(parts[1].section(QLatin1Char('.'), 0, 0).toLower());
            }
        }
    }
    return groups;
}

// Every key the code asks for: the literal argument of a lookup (getString, uiText), and every
// literal spelled "Group.Text" with a group of keys, whatever helper takes it; with where found.
QMap<QString, QString> keysAskedFor(const QSet<QString>& groups) {
    static const QRegularExpression call(QStringLiteral(
        "\\b(?:getString|uiText)\\s*\\(\\s*(?:(?:QString|QStringLiteral|QLatin1String)\\s*\\(\\s*)?"
        "\"((?:[^\"\\\\]|\\\\.)*)\""));
    static const QRegularExpression grouped(
        QStringLiteral("\"([A-Z][A-Za-z]*)\\.((?:[^\"\\\\]|\\\\.)*)\""));
    QMap<QString, QString> keys;
    for (const auto& source : clientSources()) {
        QRegularExpressionMatchIterator calls = call.globalMatch(source.second);
        while (calls.hasNext()) {
            keys.insert(unescapeCLiteral(calls.next().captured(1)), source.first);
        }
        QRegularExpressionMatchIterator literals = grouped.globalMatch(source.second);
        while (literals.hasNext()) {
            const QRegularExpressionMatch m = literals.next();
            const QString key = unescapeCLiteral(m.captured(1) + QLatin1Char('.') + m.captured(2));
            if (groups.contains(m.captured(1).toLower()) && !kComposedPrefixes.contains(key)) {
                keys.insert(key, source.first);
            }
        }
    }
    return keys;
}

}  // namespace

// Both language files hold a text for every key the code asks for, so that no window shows a
// raw key in either language.
TEST(UiTextKeys, EveryKeyAskedForHasATextInBothLanguageFiles) {
    const CIniSettings english(resourceFolder() + QStringLiteral("/Language/English.lang"));
    const CIniSettings chinese(resourceFolder() + QStringLiteral("/Language/Chinese.lang"));
    QMap<QString, QString> asked = keysAskedFor(keyGroups({&english, &chinese}));
    for (const char* sample : {"PtzControl.Step", "Color.Brightness", "PTZ.StayTime(s)",
                               "Tour.Double clicked to add a new item", "Playback.FileName",
                               "Title.SetDefault", "length(MB)"}) {
        ASSERT_TRUE(asked.contains(QLatin1String(sample)))
            << "the source walk missed " << sample << " under " << sourceRoot().toStdString();
    }
    for (const QString& key : kComposedKeys) {
        asked.insert(key, QStringLiteral("kComposedKeys"));
    }
    struct LanguageFile {
        const char* name;
        const CIniSettings* file;
    };
    for (const LanguageFile& language :
         {LanguageFile{"English", &english}, LanguageFile{"Chinese", &chinese}}) {
        QStringList missing;
        for (auto it = asked.constBegin(); it != asked.constEnd(); ++it) {
            if (!it.key().isEmpty() &&
                language.file->value(QStringLiteral("String/") + it.key()).toString().isEmpty()) {
                missing << QStringLiteral("  \"%1\" (%2)").arg(it.key(), it.value());
            }
        }
        EXPECT_TRUE(missing.isEmpty())
            << "keys without a text in Language/" << language.name << ".lang:\n"
            << missing.join(QLatin1Char('\n')).toStdString();
    }
}

// The program's windows spell no text of their own in Chinese: every shown text is looked up.
// The one exception is the geofence pages, whose texts are fixed whatever the language and are
// kept together in one file.
TEST(UiTextKeys, NoSourceSpellsAChineseText) {
    static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    const QString fixedTexts = QStringLiteral("/client/map/FenceTexts.h");
    QStringList found;
    for (const auto& source : clientSources()) {
        if (source.first.endsWith(fixedTexts)) {
            continue;
        }
        QRegularExpressionMatchIterator it = literal.globalMatch(source.second);
        while (it.hasNext()) {
            const QString text = it.next().captured(1);
            if (text.contains(chinese)) {
                found << QStringLiteral("  %1: \"%2\"").arg(source.first, text);
            }
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST(UiTextKeys, EveryKeyUsedHasAnEnglishText) {
    const CIniSettings english(resourceFolder() + QStringLiteral("/Language/English.lang"));
    ASSERT_EQ(english.value(QStringLiteral("Info/Language")).toString(), QStringLiteral("English"));

    QMap<QString, QString> used = keysUsedInCode();
    ASSERT_TRUE(used.contains(QStringLiteral("file:%1 load failed!")))
        << "the source scan found nothing under " << sourceRoot().toStdString();
    for (const QString& key : kComposedKeys) {
        used.insert(key, QStringLiteral("kComposedKeys"));
    }
    const CIniSettings errors(resourceFolder() + QStringLiteral("/errors.ini"));
    for (const QString& code : errors.allKeys()) {
        used.insert(errors.value(code).toString(), QStringLiteral("errors.ini ") + code);
    }

    QStringList missing;
    for (auto it = used.constBegin(); it != used.constEnd(); ++it) {
        if (it.key().isEmpty()) {
            continue;
        }
        if (english.value(QStringLiteral("String/") + it.key()).toString().isEmpty()) {
            missing << QStringLiteral("  \"%1\" (%2)").arg(it.key(), it.value());
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << "UI text keys without a text in Language/English.lang:\n"
                                   << missing.join(QLatin1Char('\n')).toStdString();
}

TEST(UiTextKeys, ChineseFileNamesItsLanguageAndHasEveryErrorText) {
    const CIniSettings chinese(resourceFolder() + QStringLiteral("/Language/Chinese.lang"));
    EXPECT_EQ(chinese.value(QStringLiteral("Info/Language")).toString(), QStringLiteral("Chinese"));
    const CIniSettings errors(resourceFolder() + QStringLiteral("/errors.ini"));
    ASSERT_GT(errors.allKeys().size(), 50);
    for (const QString& code : errors.allKeys()) {
        const QString key = errors.value(code).toString();
        EXPECT_FALSE(chinese.value(QStringLiteral("String/") + key).toString().isEmpty())
            << key.toStdString();
    }
}

namespace {

// The keys of an INI text spelled more than once in a section, in any letter case: one line each,
// "line: key (first on line N)". Lookups fold the case, so a second spelling is never read.
QStringList keysSpelledTwice(const QString& text) {
    QStringList twice;
    QMap<QString, int> firstLine;
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            section = line.toLower();
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')) || equals <= 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        const QString folded = section + QLatin1Char('/') + key.toLower();
        if (firstLine.contains(folded)) {
            twice << QStringLiteral("%1: %2 (first on line %3)")
                         .arg(i + 1)
                         .arg(key)
                         .arg(firstLine.value(folded));
        } else {
            firstLine.insert(folded, i + 1);
        }
    }
    return twice;
}

}  // namespace

TEST(UiTextKeys, KeysSpelledTwiceAreFoundInAnyLetterCase) {
    const struct Row {
        const char* what;
        const char* text;
        QStringList twice;
    } rows[] = {
        {"one key in two spellings",
         "[String]\npreview=a\nx=1\nPreview=b\n",
         {QStringLiteral("4: Preview (first on line 2)")}},
        {"one spelling twice",
         "[String]\nA.b = 1\nA.b=2\n",
         {QStringLiteral("3: A.b (first on line 2)")}},
        {"the same key in two sections", "[Info]\nLanguage=x\n[String]\nlanguage=y\n", {}},
        {"comments and blank lines", "[String]\n; Preview=a\n\nPreview=b\n# preview=c\n", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(keysSpelledTwice(QString::fromUtf8(row.text)), row.twice);
    }
}

// Each language file spells every key once: a key given again in another letter case is never
// read, so its text would silently differ from what the file seems to say. Both spellings the
// code uses still find the one text.
TEST(UiTextKeys, EachLanguageFileSpellsEveryKeyOnce) {
    for (const char* name : {"English", "Chinese"}) {
        SCOPED_TRACE(name);
        const QString path = sourceRoot() + QStringLiteral("/resources/Language/%1.lang").arg(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QStringList twice = keysSpelledTwice(QString::fromUtf8(file.readAll()));
        EXPECT_TRUE(twice.isEmpty()) << twice.join(QLatin1Char('\n')).toStdString();
        const CIniSettings language(path);
        const QString text = language.value(QStringLiteral("String/preview")).toString();
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(language.value(QStringLiteral("String/Preview")).toString(), text);
    }
}
