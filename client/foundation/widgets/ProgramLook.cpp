// The plain look's style: the platform's style with check box borders that can be seen.
#include "client/foundation/widgets/ProgramLook.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

namespace {

// The share of the text colour in a check box's border, the rest being the box's fill: black
// text on white gives about rgb(117,117,117), 4.6:1 from the fill.
constexpr int kBorderInkPercent = 54;

QColor mixed(const QColor& ink, const QColor& fill, int inkPercent) {
    auto part = [inkPercent](int a, int b) {
        return (a * inkPercent + b * (100 - inkPercent)) / 100;
    };
    return QColor(part(ink.red(), fill.red()), part(ink.green(), fill.green()),
                  part(ink.blue(), fill.blue()));
}

// The platform's style drawing everything, then a firmer border over each enabled check box;
// list and tree rows draw their boxes through the same element. A box that shows the keyboard's
// focus keeps the style's focus colour.
class CPlainLookStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const bool keyboardFocus = option->state.testFlag(State_HasFocus) &&
                                   option->state.testFlag(State_KeyboardFocusChange);
        if (element != PE_IndicatorCheckBox || !option->state.testFlag(State_Enabled) ||
            keyboardFocus) {
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(mixed(option->palette.windowText().color(), option->palette.base().color(),
                              kBorderInkPercent));
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

}  // namespace

void applyProgramLook(QApplication* app, const QString& styleSheet) {
    if (styleSheet.isEmpty()) {
        app->setStyle(new CPlainLookStyle);  // the application takes the style
    }
    app->setStyleSheet(styleSheet);
}
