#pragma once
// The controller tests' fixture: a private application folder, the language, recorded boxes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVector>

#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"

// A temporary application folder with the source tree's resources, a fresh CInitLanguage, and
// every modal box recorded instead of shown.
class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        appDir_ = temp_.path() + QStringLiteral("/home");
        QDir().mkpath(appDir_);
        qputenv("XDG_CONFIG_HOME", (temp_.path() + QStringLiteral("/xdg")).toUtf8());
        previous_ = setModalBoxPresenter([this](const ModalBoxRequest& r) {
            boxes_.append(r);
            return answer_;
        });
        CInitLanguage::release();
        CInitLanguage::instance()->init(appDir_, resourceDir());
    }

    void TearDown() override {
        CInitLanguage::release();
        setModalBoxPresenter(previous_);
    }

    static QString resourceDir() { return QStringLiteral(SENDRAL_TEST_SOURCE_DIR "/resources"); }

    void writeApp(const QString& relative, const QByteArray& bytes) {
        const QString path = appDir_ + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray readApp(const QString& relative) const {
        QFile file(appDir_ + QLatin1Char('/') + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool appFileExists(const QString& relative) const {
        return QFileInfo::exists(appDir_ + QLatin1Char('/') + relative);
    }

    QTemporaryDir temp_;
    QString appDir_;
    QVector<ModalBoxRequest> boxes_;
    ModalBoxButton answer_ = ModalBoxButton::Ok;  // what every box answers
    ModalBoxPresenter previous_;
};

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
