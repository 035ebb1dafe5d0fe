#pragma once
// The main window's page stack, sized by the page it shows.

#include <QStackedLayout>

// A stack of pages whose least and preferred sizes are those of the page shown, not the largest
// of every page ever added: a wide configuration page widens the window while it shows and lets
// it narrow again once another page is shown. A page that sets its own least width (or height)
// is held to that instead of its layout's: the window keeps the operator's size and squeezes it.
class CPageStack : public QStackedLayout {
public:
    explicit CPageStack(QWidget* parent) : QStackedLayout(parent) {}
    QSize minimumSize() const override;
    QSize sizeHint() const override;
};
