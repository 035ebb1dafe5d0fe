// Shows a modal box as a plain-text QMessageBox and maps its buttons both ways.

#include "client/foundation/widgets/MessageBoxPresenter.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace {

// messageBoxPresenter() hands out showMessageBox as a plain function, which builds a QMessageBox
// from the request, blocks in exec() until it closes and returns the button chosen. The table
// below serves both directions: toBox() and fromBox() search it by one column and return the
// other. A button that has no row there is therefore neither put on the box nor reported back, and
// both lookups answer NoButton for it.
struct ButtonPair {
    ModalBoxButton ours;
    QMessageBox::StandardButton box;
};
constexpr ButtonPair kButtons[] = {
    {ModalBoxButton::Ok, QMessageBox::Ok},
    {ModalBoxButton::Cancel, QMessageBox::Cancel},
    {ModalBoxButton::Yes, QMessageBox::Yes},
    {ModalBoxButton::No, QMessageBox::No},
};

QMessageBox::StandardButton toBox(ModalBoxButton button) {
    for (const ButtonPair& pair : kButtons) {
        if (pair.ours == button) {
            return pair.box;
        }
    }
    return QMessageBox::NoButton;
}

ModalBoxButton fromBox(QMessageBox::StandardButton button) {
    for (const ButtonPair& pair : kButtons) {
        if (pair.box == button) {
            return pair.ours;
        }
    }
    return ModalBoxButton::NoButton;
}

ModalBoxButton showMessageBox(const ModalBoxRequest& request) {
    // Indexed by the numeric value of request.kind, so the order of the icons must follow the
    // order of that enum.
    static const QMessageBox::Icon kIcons[] = {QMessageBox::Information, QMessageBox::Warning,
                                               QMessageBox::Critical, QMessageBox::Question};
    QMessageBox::StandardButtons buttons;
    for (const ButtonPair& pair : kButtons) {
        if (request.buttons.testFlag(pair.ours)) {
            buttons |= pair.box;
        }
    }
    QMessageBox box(kIcons[static_cast<int>(request.kind)], request.title, QString(), buttons,
                    request.parent);
    // Texts may hold names that servers supplied: never markup, never live links.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.setText(request.text);
    if (QAbstractButton* yes = box.button(QMessageBox::Yes); yes && !request.yesText.isEmpty()) {
        yes->setText(request.yesText);
    }
    if (request.defaultButton != ModalBoxButton::NoButton) {
        box.setDefaultButton(toBox(request.defaultButton));
    }
    box.exec();
    // Escape or the title bar's close reports the escape button Qt picked, for example Cancel in
    // an Ok and Cancel box.
    return fromBox(box.standardButton(box.clickedButton()));
}

}  // namespace

ModalBoxPresenter messageBoxPresenter() {
    return showMessageBox;
}
