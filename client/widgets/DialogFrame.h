#pragma once
// The frame of the client's frameless dialogs and secondary windows: their window flags, their
// title bar dressed from the skin, and the column their body goes in under it.

#include <QColor>
#include <QString>
#include <Qt>

class CDialogTitle;
class QVBoxLayout;
class QWidget;

// How a dialog's frame looks. The defaults are the common dialog's.
struct DialogFrameStyle {
    int titleHeight = 20;
    bool maximiseButton = true;  // false: the bar shows its close button only
    int margin = 0;              // around the title bar and the body
    int spacing = 0;             // between them
    QColor titleColor;           // invalid: the skin's title colour
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
};

// The window's title bar and the column under it, in which the caller adds its body.
struct DialogFrame {
    CDialogTitle* title;
    QVBoxLayout* column;
};

// Dresses a title bar made elsewhere (by a form, or of a subclass): the skin folder, the title
// colour, the fixed height and the maximise button of the style, then the title (an empty title
// leaves the bar's own). The bar draws its title. GUI thread.
void dressDialogTitle(CDialogTitle* bar, const QString& title, const DialogFrameStyle& style = {});

// Frames the window: the style's window flags, and a vertical column with the style's margin and
// spacing that holds a new title bar (child of the window, dressed as above) at its top. The
// window must not have a layout yet. GUI thread.
DialogFrame frameDialog(QWidget* window, const QString& title, const DialogFrameStyle& style = {});

// Frames a window that a form has laid out already (its setupUi ran on the window itself): the
// form's layout moves, with every widget it holds, into a body under the new title bar, which
// frameDialog() adds as above. Names, sizes and the form's widgets stay as the form made them.
// GUI thread.
DialogFrame frameFormDialog(QWidget* window, const QString& title,
                            const DialogFrameStyle& style = {});
