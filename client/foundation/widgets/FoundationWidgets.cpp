// Starts and stops the widget presenters, the notice, the error messager and the language file's
// translator on the GUI thread.

#include "client/foundation/widgets/FoundationWidgets.h"

#include <QCoreApplication>

#include "client/foundation/ErrorMessager.h"
#include "client/foundation/GuiThread.h"
#include "client/foundation/LanguageTranslator.h"
#include "client/foundation/Notice.h"
#include "client/foundation/widgets/FancyMessageBox.h"
#include "client/foundation/widgets/MessageBoxPresenter.h"

namespace {

// The translator of the forms' texts from the language file, while the widgets are started.
CLanguageTranslator* s_translator = nullptr;

}  // namespace

void startFoundationWidgets() {
    Q_ASSERT_X(onGuiThread(), "startFoundationWidgets", "call on the GUI thread");
    setModalBoxPresenter(messageBoxPresenter());
    setNoticePresenter(&FancyMessageBox::showMessage);
    // The process-wide notice and messager belong to the GUI thread: made here, before any SDK
    // thread could be the first to ask for them.
    FancyMessageBox::instance();
    CErrorMessager::instance();
    if (!s_translator && QCoreApplication::instance()) {
        s_translator = new CLanguageTranslator;
        QCoreApplication::installTranslator(s_translator);
    }
}

void stopFoundationWidgets() {
    if (s_translator) {
        QCoreApplication::removeTranslator(s_translator);
        delete s_translator;
        s_translator = nullptr;
    }
    setNoticePresenter(nullptr);
    FancyMessageBox::release();
    CErrorMessager::release();
    setModalBoxPresenter(nullptr);
}
