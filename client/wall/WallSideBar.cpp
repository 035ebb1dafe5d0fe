// Makes the side bar through the installed factory on first use, and frees it at exit.

#include "client/wall/WallSideBar.h"

#include <QCoreApplication>

namespace {

struct SideBarHook {
    WallSideBarFactory factory = nullptr;
    CWallSideBar* bar = nullptr;
    bool releaseRegistered = false;
};

SideBarHook& hook() {
    static SideBarHook h;
    return h;
}

void releaseSideBarAtExit() {
    releaseWallSideBar();
    hook().releaseRegistered = false;  // the application's post routines are used up
}

}  // namespace

CWallSideBar* wallSideBar() {
    SideBarHook& h = hook();
    if (h.bar == nullptr && h.factory != nullptr) {
        h.bar = h.factory();
        if (h.bar != nullptr && !h.releaseRegistered && QCoreApplication::instance() != nullptr) {
            qAddPostRoutine(releaseSideBarAtExit);
            h.releaseRegistered = true;
        }
    }
    return h.bar;
}

bool wallSideBarExists() {
    return hook().bar != nullptr;
}

void setWallSideBarFactory(WallSideBarFactory factory) {
    hook().factory = factory;
}

void releaseWallSideBar() {
    SideBarHook& h = hook();
    CWallSideBar* bar = h.bar;
    h.bar = nullptr;
    delete bar;
}
