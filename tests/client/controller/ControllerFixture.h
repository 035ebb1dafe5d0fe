#pragma once
// The controller tests' fixture: a private application folder, the language, recorded boxes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVector>

#include "client/foundation/AppFolders.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "tests/support/SettingsFile.h"

// A temporary application folder with the built resources (the source tree's, copied beside the
// test programs with what the build adds: the alarm sounds, the map page's library), a fresh
// CInitLanguage, and every modal box recorded instead of shown.
class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.isValid());
        m_appDir = m_temp.path() + QStringLiteral("/home");
        QDir().mkpath(m_appDir);
        qputenv("XDG_CONFIG_HOME", (m_temp.path() + QStringLiteral("/xdg")).toUtf8());
        m_previous = setModalBoxPresenter([this](const ModalBoxRequest& r) {
            m_boxes.append(r);
            return m_answer;
        });
        CInitLanguage::release();
        CInitLanguage::instance()->init(m_appDir, resourceDir());
    }

    void TearDown() override {
        CInitLanguage::release();
        setModalBoxPresenter(m_previous);
    }

    static QString resourceDir() { return ::resourceFolder(); }

    void writeApp(const QString& relative, const QByteArray& bytes) {
        const QString path = m_appDir + QLatin1Char('/') + relative;
        ASSERT_TRUE(sendral::test::writeSettingsFile(path, bytes)) << path.toStdString();
    }
    QByteArray readApp(const QString& relative) const {
        QFile file(m_appDir + QLatin1Char('/') + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool appFileExists(const QString& relative) const {
        return QFileInfo::exists(m_appDir + QLatin1Char('/') + relative);
    }

    QTemporaryDir m_temp;
    QString m_appDir;
    QVector<ModalBoxRequest> m_boxes;
    ModalBoxButton m_answer = ModalBoxButton::Ok;  // what every box answers
    ModalBoxPresenter m_previous;
};

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
