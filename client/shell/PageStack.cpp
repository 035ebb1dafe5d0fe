// The page stack's sizes: those of the current page.

#include "client/shell/PageStack.h"

#include <QWidget>

QSize CPageStack::minimumSize() const {
    const QWidget* page = currentWidget();
    return page ? page->minimumSizeHint().expandedTo(page->minimumSize()) : QSize(0, 0);
}

QSize CPageStack::sizeHint() const {
    const QWidget* page = currentWidget();
    return page ? page->sizeHint().expandedTo(minimumSize()) : QSize(0, 0);
}
