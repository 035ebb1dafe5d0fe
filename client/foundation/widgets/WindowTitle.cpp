// CInitLanguage's one operation on a widget: it lives in the widget part so that the
// widget-free foundation links no widgets.
#include <QWidget>

#include "client/foundation/InitLanguage.h"

void CInitLanguage::translateWindowTitle(QWidget* widget) const {
    if (widget != nullptr && !widget->windowTitle().isEmpty()) {
        widget->setWindowTitle(getString(widget->windowTitle()));
    }
}
