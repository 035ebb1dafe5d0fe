#pragma once
// The foundation tests' fixture: private folders, a fresh language service, recorded boxes.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "tests/support/SettingsFile.h"

// Temporary application and resource folders, a fresh CInitLanguage, and every modal box the
// foundation opens recorded instead of shown (and answered with m_answer).
class FoundationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.isValid());
        m_appDir = m_temp.path() + QStringLiteral("/home");
        m_resDir = m_temp.path() + QStringLiteral("/res");
        QDir().mkpath(m_appDir);
        QDir().mkpath(m_resDir);
        m_previous = setModalBoxPresenter([this](const ModalBoxRequest& r) {
            m_boxes.append(r);
            return m_answer;
        });
        CInitLanguage::release();
    }

    void TearDown() override {
        CInitLanguage::release();
        setModalBoxPresenter(m_previous);
    }

    // Writes bytes to a file under the folder, creating missing folders.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        ASSERT_TRUE(sendral::test::writeSettingsFile(path, bytes)) << path.toStdString();
    }

    void writeRes(const QString& relative, const QByteArray& bytes) {
        writeFile(m_resDir + QLatin1Char('/') + relative, bytes);
    }
    void writeApp(const QString& relative, const QByteArray& bytes) {
        writeFile(m_appDir + QLatin1Char('/') + relative, bytes);
    }

    // A language file with the given name and [String] body.
    void writeLanguage(const QString& fileName, const QByteArray& language,
                       const QByteArray& strings) {
        writeRes(QStringLiteral("Language/") + fileName,
                 "[Info]\nLanguage=" + language + "\nAuthor=tests\n[String]\n" + strings);
    }

    CInitLanguage* initLanguage() {
        CInitLanguage* service = CInitLanguage::instance();
        service->init(m_appDir, m_resDir);
        return service;
    }

    QTemporaryDir m_temp;
    QString m_appDir;
    QString m_resDir;
    QVector<ModalBoxRequest> m_boxes;
    // The button the recorded boxes answer with.
    ModalBoxButton m_answer = ModalBoxButton::Ok;
    ModalBoxPresenter m_previous;
};
