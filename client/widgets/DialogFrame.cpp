// Builds the frame of a frameless dialog: window flags, a dressed title bar, the column under it.
#include "client/widgets/DialogFrame.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "client/foundation/InitLanguage.h"
#include "client/foundation/Skin.h"
#include "client/widgets/TitleBar.h"

// Gives a window its flags, a title bar and a column for its body. frameFormDialog() moves an
// existing form layout into a body widget and then calls frameDialog(), which builds the bar and
// dresses it with dressDialogTitle(). The window owns the bar, the column and the body; the
// returned struct only points at them.
void dressDialogTitle(CDialogTitle* bar, const QString& title, const DialogFrameStyle& style) {
    bar->setSkinPath(CInitLanguage::instance()->skinPath());
    bar->setTitleColor(style.titleColor.isValid() ? style.titleColor : skinTitleColor());
    bar->setFixedHeight(style.titleHeight);
    bar->maximumButton()->setVisible(style.maximiseButton);
    if (!title.isEmpty()) {
        bar->setTitle(title);
    }
}

DialogFrame frameDialog(QWidget* window, const QString& title, const DialogFrameStyle& style) {
    // Changing the flags hides a window that is already visible, so the frame belongs before
    // show().
    window->setWindowFlags(style.flags);
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(style.margin, style.margin, style.margin, style.margin);
    column->setSpacing(style.spacing);
    auto* bar = new CDialogTitle(window);
    dressDialogTitle(bar, title, style);
    column->addWidget(bar);
    return {bar, column};
}

DialogFrame frameFormDialog(QWidget* window, const QString& title, const DialogFrameStyle& style) {
    QWidget* body = nullptr;
    // This has to come before frameDialog(), since a widget holds one layout and the new column
    // could not be installed beside the form's.
    if (QLayout* form = window->layout()) {
        body = new QWidget(window);
        body->setObjectName(QStringLiteral("DialogBody"));
        body->setLayout(form);  // takes the layout off the window with the widgets in it
    }
    const DialogFrame frame = frameDialog(window, title, style);
    // A window without a layout gets just the bar and an empty column.
    if (body) {
        frame.column->addWidget(body);
    }
    return frame;
}
