// The process-wide side bar and the wall text store go before the application object: a
// program that ends without releasing them by hand still deletes the side bar while the
// QApplication exists (its widgets can still be destroyed cleanly) and closes the text store.
// Exit code 0 when both held, 1 otherwise.
#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

#include "client/foundation/InitLanguage.h"
#include "client/wall/VideoWnd.h"
#include "client/wall/WallSideBar.h"
#include "client/wall/WallText.h"

namespace {

bool g_barDeletedWithApplication = false;

struct ExitSideBar : CWallSideBar {
    ExitSideBar() : bar(new QWidget) {}
    ~ExitSideBar() override {
        g_barDeletedWithApplication = QApplication::instance() != nullptr;
        delete bar;
    }
    QWidget* widget() override { return bar; }
    void setTarget(QWidget*) override {}
    void setFolded(bool, bool) override {}
    void setShown(bool) override {}
    bool isShown() const override { return false; }
    void updatePosition() override {}
    CColorControlWidget* colorPanel() override { return nullptr; }
    CPtzCtrlPanel* ptzPanel() override { return nullptr; }
    void setColorValues(int, int, int, int) override {}
    void setPtzExtendPanel(QWidget*) override {}
    QWidget* bar;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir home;
    {
        QApplication app(argc, argv);
        CInitLanguage::instance()->init(home.path());
        setWallSideBarFactory([]() -> CWallSideBar* { return new ExitSideBar; });
        CVideoWnd::SetLanguageFile(home.filePath("English.lang"));
        CVideoWnd wall;
        wall.InitWnd(CVideoWnd::kLiveWindows, 256, true);
        wall.show();
        app.processEvents();
        CInitLanguage::release();
    }
    const bool textStoreClosed = wndLanguageFile().isEmpty();
    std::printf("side bar deleted with the application: %d, text store closed: %d\n",
                g_barDeletedWithApplication, textStoreClosed);
    return g_barDeletedWithApplication && textStoreClosed && !wallSideBarExists() ? 0 : 1;
}
