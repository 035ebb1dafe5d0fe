// The search field: its fading clear button, themed or built-in icon, and filter-change reports.

#include "client/widgets/FilterWidget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSpacerItem>
#include <QStyle>

#include "client/foundation/InitLanguage.h"
#include "client/widgets/ResourceIcon.h"

// Joins a line edit and a clear button whose opacity follows the text. Any text change goes
// through checkButton, which fades the button in or out, while the user's own edits are also sent
// on as filterChanged. A click on the button runs reset, which empties the field and reports that
// itself.
void IconButton::setFader(float value) {
    m_fader = value;
    update();
}

void IconButton::animateShow(bool visible) {
    auto* animation = new QPropertyAnimation(this, "fader", this);
    animation->setDuration(kFadeMs);
    // With no start value the run begins at the present fader, so a button at 0.5 fades on from
    // there without a jump.
    animation->setEndValue(visible ? 1.0f : 0.0f);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void IconButton::paintEvent(QPaintEvent*) {
    const QIcon::Mode mode =
        !isEnabled() ? QIcon::Disabled : (isDown() ? QIcon::Selected : QIcon::Normal);
    const QPixmap pixmap = icon().pixmap(QSize(16, 16), mode, QIcon::Off);
    // The pixmap's size is in device pixels: 32 x 32 at ratio 2 is drawn as 16 x 16.
    QRect target(QPoint(), pixmap.size() / pixmap.devicePixelRatio());
    target.moveCenter(rect().center());
    QPainter painter(this);
    painter.setOpacity(m_fader);
    painter.drawPixmap(target, pixmap);
}

namespace {
QIcon clearIcon(Qt::LayoutDirection direction) {
    const QString themed = direction == Qt::LeftToRight
                               ? QStringLiteral("edit-clear-locationbar-rtl")
                               : QStringLiteral("edit-clear-locationbar-ltr");
    // The theme's icon for the direction comes first, then its general one; the built-in picture
    // serves when the theme has neither.
    for (const QString& name : {themed, QStringLiteral("edit-clear")}) {
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return resourceIcon(QStringLiteral("cleartext.png"));
}
}  // namespace

FilterWidget::FilterWidget(QWidget* parent, int layoutMode)
    : QWidget(parent), m_editor(new HintLineEdit(this)), m_button(new IconButton(m_editor)) {
    m_button->setCursor(Qt::ArrowCursor);
    m_editor->setPlaceholderText(CInitLanguage::instance()->getString(QStringLiteral("Filter")));

    QSize iconArea(22, 18);
    if (style()->inherits("OxygenStyle"))
        iconArea.setWidth(qMax(24, iconArea.width()));
    // The text margin keeps typed text from running under the button, and resizeEvent later reads
    // it back as the base of the button's width.
    QMargins margins = m_editor->textMargins();
    if (layoutDirection() == Qt::LeftToRight)
        margins.setRight(iconArea.width());
    else
        margins.setLeft(iconArea.width());
    m_editor->setTextMargins(margins);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (layoutMode == 0)
        layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(m_editor);

    m_button->setIcon(clearIcon(layoutDirection()));
    m_button->setToolTip(uiText("Filter.ClearText"));

    connect(m_button, &QToolButton::clicked, this, &FilterWidget::reset);
    // textChanged also fires for text set by code, textEdited only for the user's edits, so
    // setting the text in code updates the button but reports no filter change.
    connect(m_editor, &QLineEdit::textChanged, this, &FilterWidget::checkButton);
    connect(m_editor, &QLineEdit::textEdited, this, &FilterWidget::filterChanged);
}

void FilterWidget::reset() {
    if (m_editor->text().isEmpty())
        return;
    m_editor->clear();
    // clear() does not count as a user edit, so the empty filter has to be reported here.
    emit filterChanged(QString());
}

void FilterWidget::checkButton(const QString& text) {
    // Only a step from or to empty text starts a fade: "" to "a" fades in, "a" to "ab" does
    // nothing, "ab" to "" fades out.
    if (m_previousText.isEmpty() || text.isEmpty())
        m_button->animateShow(!m_editor->text().isEmpty());
    m_previousText = text;
}

void FilterWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QMargins margins = m_editor->textMargins();
    const int editorHeight = m_editor->height();
    if (layoutDirection() == Qt::LeftToRight) {
        // The button is the editor's child, so these are editor coordinates: a 200 pixel wide
        // editor with a margin of 22 puts a 26 pixel wide button at x = 174.
        const int width = margins.right() + 4;
        m_button->setGeometry(m_editor->width() - width, 0, width, editorHeight);
    } else {
        m_button->setGeometry(0, 0, margins.left() + 4, editorHeight);
    }
}

#include "moc_FilterWidget.cpp"
