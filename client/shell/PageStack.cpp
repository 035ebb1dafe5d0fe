// The page stack's sizes: those of the current page.

#include "client/shell/PageStack.h"

#include <QWidget>

QSize CPageStack::minimumSize() const {
    const QWidget* page = currentWidget();
    if (!page) {
        return QSize(0, 0);
    }
    // A least width or height the page sets itself stands for its layout's: such a page is
    // squeezed in a narrower window rather than widening it.
    QSize least = page->minimumSizeHint().expandedTo(QSize(0, 0));
    if (page->minimumWidth() > 0) {
        least.setWidth(page->minimumWidth());
    }
    if (page->minimumHeight() > 0) {
        least.setHeight(page->minimumHeight());
    }
    return least;
}

QSize CPageStack::sizeHint() const {
    const QWidget* page = currentWidget();
    return page ? page->sizeHint().expandedTo(minimumSize()) : QSize(0, 0);
}
