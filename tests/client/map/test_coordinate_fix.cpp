// The map's correction with its file: loaded by the first correction and never again, a missing
// or short file corrects nothing and is logged once, and the process-wide Correct reads the
// file of the resource folder.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "client/foundation/InitLanguage.h"
#include "client/map/fix/CoordinateFix.h"
#include "tests/client/services/map/CoordinateFixTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using coordinatefixtest::GridFile;
using coordinatefixtest::Shifted;
using coordinatefixtest::Text;
using sendral::test::TempFolder;

const double kShift = 0.01;
const double kMoved = kShift * (1 - std::pow(2.0, -10));

// Collects the warnings logged while it lives.
class WarningLog {
public:
    WarningLog() {
        m_lines.clear();
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return m_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg) {
            m_lines.append(text);
        }
    }
    static QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};
QStringList WarningLog::m_lines;

class CoordinateFixTest : public ::testing::Test {
protected:
    QString write(const std::string& name, const GridFile& file) {
        const std::string path = m_folder.File(name);
        EXPECT_TRUE(sendral::test::WriteFile(path, Text(file)));
        return QString::fromStdString(path);
    }

    TempFolder m_folder{"coordinate-fix"};
};

// The first correction reads the file; a file replaced afterwards changes nothing.
TEST_F(CoordinateFixTest, FirstCorrectionLoadsTheFileOnce) {
    const QString path = write("grid.txt", Shifted(kShift));
    WarningLog log;
    CCoordinateFix fix(path);
    EXPECT_FALSE(fix.loaded());
    const CoordinatePair first = fix.correct(0, 0);  // outside, but the file is read
    EXPECT_EQ(first.latitude, 0.0);
    EXPECT_TRUE(fix.loaded());
    write("grid.txt", GridFile{});
    const CoordinatePair c = fix.correct(39.9, 116.4);
    EXPECT_NEAR(c.latitude, 39.9 + kMoved, 1e-9);
    EXPECT_NEAR(c.longitude, 116.4 + kMoved, 1e-9);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

// First corrections from several threads at once: one load, and every caller gets the point
// corrected through the whole grid, never through tables still being filled.
TEST_F(CoordinateFixTest, FirstCorrectionsFromSeveralThreadsShareOneLoad) {
    const QString path = write("grid.txt", Shifted(kShift));
    WarningLog log;
    CCoordinateFix fix(path);
    std::vector<CoordinatePair> results(4);
    std::vector<std::thread> threads;
    for (CoordinatePair& result : results) {
        threads.emplace_back([&fix, &result] { result = fix.correct(39.9, 116.4); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const CoordinatePair& c : results) {
        EXPECT_NEAR(c.latitude, 39.9 + kMoved, 1e-9);
        EXPECT_NEAR(c.longitude, 116.4 + kMoved, 1e-9);
    }
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

// Without a usable file every point stays where it is (zero tables would have moved 39.9,
// 116.4 to about 19.95, 58.2), and the log says so once.
TEST_F(CoordinateFixTest, MissingOrShortFileCorrectsNothingAndIsLoggedOnce) {
    GridFile shortFile = Shifted(kShift);
    shortFile.missingNumbers = 2;
    const struct Row {
        const char* what;
        QString path;
        const char* logged;
    } rows[] = {
        {"missing", QString::fromStdString(m_folder.File("none.txt")), "does not open"},
        {"593998 numbers", write("short.txt", shortFile), "fewer than 594000 numbers"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        WarningLog log;
        CCoordinateFix fix(r.path);
        for (int i = 0; i < 3; ++i) {
            const CoordinatePair c = fix.correct(39.9, 116.4);
            EXPECT_EQ(c.latitude, 39.9);
            EXPECT_EQ(c.longitude, 116.4);
        }
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].contains(r.path)) << log.lines()[0].toStdString();
        EXPECT_TRUE(log.lines()[0].contains(QLatin1String(r.logged)))
            << log.lines()[0].toStdString();
    }
}

// The process-wide correction reads "CoordinateFixResource.txt" of the resource folder, not of
// the per-user application folder.
TEST_F(CoordinateFixTest, CorrectReadsTheResourceFolder) {
    const TempFolder resources("coordinate-fix-resources");
    const TempFolder home("coordinate-fix-home");
    ASSERT_TRUE(
        sendral::test::WriteFile(resources.File(kCoordinateFixFile), Text(Shifted(kShift))));
    ASSERT_TRUE(sendral::test::WriteFile(home.File(kCoordinateFixFile), Text(Shifted(-kShift))));
    CInitLanguage::instance()->init(QString::fromStdString(home.Path()),
                                    QString::fromStdString(resources.Path()));
    const CoordinatePair c = Correct(39.9, 116.4);
    EXPECT_NEAR(c.latitude, 39.9 + kMoved, 1e-9);
    EXPECT_NEAR(c.longitude, 116.4 + kMoved, 1e-9);
    CInitLanguage::release();
}

}  // namespace
