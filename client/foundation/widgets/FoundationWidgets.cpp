// Starts and stops the widget presenters, the notice and the error messager on the GUI thread.

#include "client/foundation/widgets/FoundationWidgets.h"

#include "client/foundation/ErrorMessager.h"
#include "client/foundation/GuiThread.h"
#include "client/foundation/Notice.h"
#include "client/foundation/widgets/FancyMessageBox.h"
#include "client/foundation/widgets/MessageBoxPresenter.h"

void startFoundationWidgets() {
    Q_ASSERT_X(onGuiThread(), "startFoundationWidgets", "call on the GUI thread");
    setModalBoxPresenter(messageBoxPresenter());
    setNoticePresenter(&FancyMessageBox::showMessage);
    // The process-wide notice and messager belong to the GUI thread: made here, before any SDK
    // thread could be the first to ask for them.
    FancyMessageBox::instance();
    CErrorMessager::instance();
}

void stopFoundationWidgets() {
    setNoticePresenter(nullptr);
    FancyMessageBox::release();
    CErrorMessager::release();
    setModalBoxPresenter(nullptr);
}
