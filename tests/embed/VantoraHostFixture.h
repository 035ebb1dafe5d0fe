#pragma once
// A Qt program that hosts libVantora.so as any host does: the library loaded by path from a
// folder of its own (its resources and plugin folder beside it), its exports bound by name, a
// private application folder, and the simulated platform to log in to.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>

#include "embed/Vantora.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/TempFolder.h"
#include "tools/platform-sim/app/SimPlatform.h"

// A comment added to the skin's style sheet beside the library: the style sheet of Qt's
// application holds it when the library read that copy.
inline constexpr const char kBesideLibraryMark[] = "/* read beside the library */";

class VantoraHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.Made());
        const QString temp = QString::fromStdString(m_temp.Path());
        m_home = temp + QStringLiteral("/home");
        QDir().mkpath(m_home);
        qputenv("SENDRAL_HOME", (temp + QStringLiteral("/home")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (temp + QStringLiteral("/xdg")).toUtf8());
        qunsetenv("SENDRAL_RESOURCES");
        m_libFolder = temp + QStringLiteral("/lib");
        prepareLibraryFolder();
        // Loaded from the private folder: the library finds its resources beside that file.
        m_handle = dlopen(QFile::encodeName(m_libFolder + QStringLiteral("/libVantora.so")),
                          RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
        showDialog = bind<int (*)(HWND)>("ShowDialog");
        destroyDialog = bind<int (*)()>("DestroyDialog");
        resizeDialog = bind<int (*)()>("resize");
        ASSERT_TRUE(showDialog && destroyDialog && resizeDialog);
        m_platform = std::make_unique<CSimPlatform>(platformOptions());
        ASSERT_TRUE(m_platform->Start());
    }
    void TearDown() override {
        if (destroyDialog) {
            destroyDialog();
        }
        if (m_platform) {
            m_platform->Stop();
        }
        // The library stays loaded (it is marked so); the handle is given back all the same.
        if (m_handle) {
            dlclose(m_handle);
        }
    }

    // The simulated platform the interfaces log in to (the sample organisation, no video).
    virtual SimPlatformOptions platformOptions() const { return {}; }

    // The visible top-level widget of that class, or null.
    static QWidget* shownWindow(const char* className) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits(className) && w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }
    static QWidget* waitForWindow(const char* className) {
        QWidget* found = nullptr;
        sendral::test::QtWaitUntil([&] { return (found = shownWindow(className)) != nullptr; });
        return found;
    }

    // Types the platform's address and the user into the dialog and clicks its login button.
    void typeLogin(QWidget* dialog) {
        const struct {
            const char* name;
            QString text;
        } fields[] = {{"servaddrLE", QStringLiteral("127.0.0.1")},
                      {"portLE", QString::number(m_platform->Cms().Port())},
                      {"usernameLE", QStringLiteral("admin")},
                      {"passwordLE", QStringLiteral("admin")}};
        for (const auto& field : fields) {
            auto* edit = dialog->findChild<QLineEdit*>(QLatin1String(field.name));
            ASSERT_NE(edit, nullptr) << field.name;
            edit->clear();
            QTest::keyClicks(edit, field.text);
        }
        auto* login = dialog->findChild<QPushButton*>(QStringLiteral("loginBtn"));
        ASSERT_NE(login, nullptr);
        QTest::mouseClick(login, Qt::LeftButton);
    }

    // ShowDialog, the login typed in, and the main window shown inside the embedding window.
    QWidget* showAndLogIn(QWidget** embedding) {
        EXPECT_EQ(showDialog(nullptr), 0);
        QWidget* dialog = waitForWindow("CLoginDlg");
        *embedding = shownWindow("QWinWidget");
        if (!dialog || !*embedding) {
            ADD_FAILURE() << "no login dialog or embedding window";
            return nullptr;
        }
        typeLogin(dialog);
        QWidget* mainWindow = nullptr;
        QWidget* host = *embedding;
        EXPECT_TRUE(sendral::test::QtWaitUntil([&] {
            for (QWidget* w : host->findChildren<QWidget*>()) {
                if (w->inherits("CMainWindow") && w->isVisible()) {
                    mainWindow = w;
                }
            }
            return mainWindow != nullptr;
        }));
        return mainWindow;
    }

    size_t logouts() { return m_platform->Cms().Log().Count(CYQOP_cuLogout); }
    size_t logins() { return m_platform->Cms().Log().Count(CYQOP_cuLogin); }

    // The login typed into the login dialog shown now: one more login at the platform and the
    // main window inside the embedding window shown now.
    bool logsInAgain(QWidget** embedding) {
        const size_t before = logins();
        QWidget* dialog = waitForWindow("CLoginDlg");
        *embedding = shownWindow("QWinWidget");
        if (!dialog || !*embedding) {
            ADD_FAILURE() << "no login dialog or embedding window";
            return false;
        }
        typeLogin(dialog);
        QWidget* host = *embedding;
        return sendral::test::QtWaitUntil([&] {
            for (QWidget* w : host->findChildren<QWidget*>()) {
                if (w->inherits("CMainWindow") && w->isVisible()) {
                    return logins() == before + 1;
                }
            }
            return false;
        });
    }

    QString m_home;  // the application folder (SENDRAL_HOME)
    QString m_libFolder;
    int (*showDialog)(HWND) = nullptr;
    int (*destroyDialog)() = nullptr;
    int (*resizeDialog)() = nullptr;
    std::unique_ptr<CSimPlatform> m_platform;

private:
    template <typename Fn>
    Fn bind(const char* name) {
        void* symbol = dlsym(m_handle, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Fn>(symbol);
    }

    // The built libraries linked into a folder of their own, with a copy of the source tree's
    // resources and an empty plugin folder beside them.
    void prepareLibraryFolder() {
        ASSERT_TRUE(QDir().mkpath(m_libFolder + QStringLiteral("/plugins")));
        const QDir built = QFileInfo(QStringLiteral(VANTORA_LIBRARY_PATH)).absoluteDir();
        for (const QFileInfo& lib :
             built.entryInfoList({QStringLiteral("lib*.so*")}, QDir::Files)) {
            ASSERT_TRUE(QFile::link(lib.absoluteFilePath(), m_libFolder + '/' + lib.fileName()));
        }
        const QString source = QStringLiteral(SENDRAL_TEST_SOURCE_DIR "/resources");
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = m_libFolder + QStringLiteral("/resources") + from.mid(source.size());
            QDir().mkpath(QFileInfo(to).absolutePath());
            ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
        }
        // The skin's style sheet beside the library says where it was read.
        QFile sheet(m_libFolder + QStringLiteral("/resources/skin/Rovana/style.ss"));
        ASSERT_TRUE(sheet.open(QIODevice::Append));
        sheet.write(QByteArray("\n") + kBesideLibraryMark + "\n");
    }

    sendral::test::TempFolder m_temp{"vantora-host"};
    void* m_handle = nullptr;
};
