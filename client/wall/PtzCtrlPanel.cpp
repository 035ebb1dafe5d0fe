// The PTZ panel: the side-panel title, the direction pad's sectors, lens and speed controls.

#include "client/wall/PtzCtrlPanel.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPolygon>
#include <QRegion>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "client/wall/CommandButton.h"
#include "client/wall/WallText.h"
#include "client/widgets/TitleBar.h"

namespace {

// Two constant tables, one of pad sectors and one of lens buttons, drive the constructors: each
// entry becomes a button that is given its command code and then reports through its own clicked
// signal. Pad clicks pass through CPTZButtons::clicked and lens clicks connect directly, both
// ending in ptzContral, where slider changes join them under kSpeed. The panel is a frameless
// top-level window, so its place on the screen is also what positions the extension window. That
// window is handed over later through setExtendPanel, and from then on the event handler shows,
// hides and moves it along with the panel.
constexpr int kRingPoints = 16;
constexpr int kCentre = CPTZButtons::kOuterRadius;

// Ring point number `step` (multiples of 22.5 degrees clockwise from straight up).
QPoint ringPoint(int radius, int step) {
    // Wraps any step into 0..15, negatives included: the up sector asks for step -1, which becomes
    // 15.
    step = ((step % kRingPoints) + kRingPoints) % kRingPoints;
    switch (step) {
        case 0:
            return QPoint(kCentre, kCentre - radius);
        case 4:
            return QPoint(kCentre + radius, kCentre);
        case 8:
            return QPoint(kCentre, kCentre + radius);
        case 12:
            return QPoint(kCentre - radius, kCentre);
        default:
            break;
    }
    // The screen's y axis points down, hence plus sine for x and minus cosine for y. Step 2 at
    // radius 46 gives 46 + 32.53 and 46 - 32.53, rounded to (79, 13).
    const double a = step * M_PI / 8.0;
    return QPoint(static_cast<int>(std::lround(kCentre + radius * std::sin(a))),
                  static_cast<int>(std::lround(kCentre - radius * std::cos(a))));
}

struct Sector {
    int centreStep;  // centre angle in steps of 22.5 degrees
    int command;
};

// Clockwise from up.
const Sector kSectors[] = {
    {0, PtzCommand::kUp},        {2, PtzCommand::kUpRight}, {4, PtzCommand::kRight},
    {6, PtzCommand::kDownRight}, {8, PtzCommand::kDown},    {10, PtzCommand::kDownLeft},
    {12, PtzCommand::kLeft},     {14, PtzCommand::kUpLeft},
};

struct LensButton {
    int row;
    int column;
    int command;
    // A text key, looked up with wndText when the button is built.
    const char* tip;
    // Appended to wndSkinPath(), so it has to start with a slash.
    const char* icon;
    bool roundRight;
};

const LensButton kLensButtons[] = {
    {0, 0, PtzCommand::kZoomIn, "PtzControl.ZoomAdd", "/icon/image_enlarg.png", true},
    {0, 2, PtzCommand::kZoomOut, "PtzControl.ZoomReduce", "/icon/image_narrow.png", false},
    {1, 0, PtzCommand::kIrisOpen, "PtzControl.IrisAdd", "/icon/iris_enlarg.png", true},
    {1, 2, PtzCommand::kIrisClose, "PtzControl.IrisReduce", "/icon/iris_narrow.png", false},
    {2, 0, PtzCommand::kFocusFar, "PtzControl.FocusAdd", "/icon/focus_enlarg.png", true},
    {2, 2, PtzCommand::kFocusNear, "PtzControl.FocusReduce", "/icon/focus_narrow.png", false},
};

// Column 0 buttons round their right corners and column 2 buttons their left ones, so the rounded
// sides face each other across column 1, which gets no widget.
const char kRoundRight[] =
    "CCommandButton{border-radius:0px;border-top-right-radius:3px;"
    "border-bottom-right-radius:3px;}";
const char kRoundLeft[] =
    "CCommandButton{border-radius:0px;border-top-left-radius:3px;"
    "border-bottom-left-radius:3px;}";

}  // namespace

// Callers add their content to the returned layout, below the title. The panel must not have a
// layout yet, and the layout pointer is written unconditionally, so it must not be null.
CDialogTitle* makeSidePanelTitle(QWidget* panel, const QString& titleKey, QVBoxLayout** layout) {
    auto* column = new QVBoxLayout(panel);
    column->setMargin(0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop);
    auto* title = new CDialogTitle(panel);
    title->setTitleColor(Qt::white);
    title->setSkinPath(wndSkinPath());
    title->maximumButton()->hide();
    title->setFixedHeight(20);
    title->setTitle(wndText(titleKey));
    // The title is a label left of the close button, in the bar's title colour, showing each
    // title the bar is given; the bar does not draw it a second time.
    title->setTitleDrawn(false);
    // Starts from the title already set above, because the connection below only reports later
    // changes.
    auto* text = new QLabel(title->title(), title);
    text->setTextFormat(Qt::PlainText);
    QObject::connect(title, &CTitleBar::titleChanged, text, &QLabel::setText);
    text->setObjectName(QStringLiteral("SidePanelTitle"));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, title->titleColor());
    text->setPalette(palette);
    // The colour is read once here; a later setTitleColor would not reach the label.
    text->setStyleSheet(QStringLiteral("color: %1;").arg(title->titleColor().name()));
    auto* row = new QHBoxLayout(title);
    // The right margin keeps the text clear of the close button, which this layout does not
    // manage.
    row->setContentsMargins(6, 0, title->closeButton()->width() + 2, 0);
    row->addWidget(text);
    column->addWidget(title);
    *layout = column;
    return title;
}

CPTZButtons::CPTZButtons(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("PtzButtons"));
    setFixedSize(kWidth, kHeight);
    auto makeButton = [this](const QPolygon& outline, int command) {
        auto* button = new CCommandButton(this);
        button->setObjectName(QStringLiteral("PtzButtons"));
        button->setFixedSize(kWidth, kHeight);
        // All the buttons cover the whole pad, so the mask is what limits each one's drawing and
        // mouse input to its own outline.
        button->setMask(QRegion(outline));
        button->setFocusPolicy(Qt::NoFocus);
        button->setCommand(command);
        connect(button, &CCommandButton::clicked, this, &CPTZButtons::clicked);
        m_buttons.append(button);
        return button;
    };
    for (const Sector& sector : kSectors) {
        QPolygon outline;
        // Out along the outer ring and back along the inner one, so the outline does not cross
        // itself. For up these are outer 15, 0, 1, then inner 1, 0, 15; the next sector starts at
        // step 1, sharing that edge.
        for (int d = -1; d <= 1; ++d) {
            outline << ringPoint(kOuterRadius, sector.centreStep + d);
        }
        for (int d = 1; d >= -1; --d) {
            outline << ringPoint(kInnerRadius, sector.centreStep + d);
        }
        makeButton(outline, sector.command);
    }
    QPolygon inner;
    for (int step = 0; step < kRingPoints; ++step) {
        inner << ringPoint(kInnerRadius, step);
    }
    // The centre needs some command code, but being disabled it never sends kUp.
    makeButton(inner, PtzCommand::kUp)->setEnabled(false);
}

CPtzCtrlPanel::CPtzCtrlPanel(QWidget* parent) : QFrame(parent) {
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("PTZContralWidget"));
    }
    QVBoxLayout* layout = nullptr;
    m_title = makeSidePanelTitle(this, QStringLiteral("Title.PTZ"), &layout);
    // Ties the panel's minimum and maximum size to its layout, so later resizes are held within
    // what the contents allow.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(2);
    m_pad = new CPTZButtons(this);
    connect(m_pad, &CPTZButtons::clicked, this, &CPtzCtrlPanel::ptzContral);
    row->addWidget(m_pad);
    auto* grid = new QGridLayout;
    grid->setMargin(0);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(5);
    for (const LensButton& spec : kLensButtons) {
        auto* button = new CCommandButton(this);
        button->setMinimumSize(26, 24);
        button->setMaximumSize(26, 24);
        button->setIconSize(QSize(16, 16));
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(wndText(QString::fromLatin1(spec.tip)));
        button->setIcon(QIcon(wndSkinPath() + QString::fromLatin1(spec.icon)));
        button->setStyleSheet(QString::fromLatin1(spec.roundRight ? kRoundRight : kRoundLeft));
        button->setCommand(spec.command);
        connect(button, &CCommandButton::clicked, this, &CPtzCtrlPanel::ptzContral);
        grid->addWidget(button, spec.row, spec.column);
        m_lens.append(button);
    }
    row->addLayout(grid);
    layout->addLayout(row);

    auto* speedRow = new QHBoxLayout;
    speedRow->setContentsMargins(6, 0, 6, 4);
    speedRow->setSpacing(3);
    m_speedCaption = new QLabel(wndText(QStringLiteral("PtzControl.Step")), this);
    m_speed = new QSlider(Qt::Horizontal, this);
    m_speed->setRange(1, 8);
    m_speed->setPageStep(1);
    // Must agree with the literal text of the value label below, which is not connected yet.
    m_speed->setValue(5);
    m_speedValue = new QLabel(QStringLiteral("5"), this);
    speedRow->addWidget(m_speedCaption);
    speedRow->addWidget(m_speed);
    speedRow->addWidget(m_speedValue);
    layout->addLayout(speedRow);
    // Connected after the initial value, so that building the panel emits nothing.
    connect(m_speed, &QSlider::valueChanged, m_speedValue,
            static_cast<void (QLabel::*)(int)>(&QLabel::setNum));
    connect(m_speed, &QSlider::valueChanged, this, &CPtzCtrlPanel::onSpeedValueChange);

    // Makes the panel a window of its own even when it has a parent, so geometry() is in screen
    // coordinates, as dock() needs.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(200, 100);
}

void CPtzCtrlPanel::onSpeedValueChange(int speed) {
    emit ptzContral(PtzCommand::kSpeed, speed);
}

void CPtzCtrlPanel::setControlsEnabled(bool on) {
    // Disabling the pad disables its buttons with it. Enabling it again leaves the centre off,
    // since Qt keeps a child that was disabled explicitly disabled.
    m_pad->setEnabled(on);
    for (CCommandButton* button : m_lens) {
        button->setEnabled(on);
    }
    m_speed->setEnabled(on);
}

void CPtzCtrlPanel::setExtendPanel(QWidget* panel) {
    m_extend = panel;
    // Null only ends the docking: the previous widget is neither hidden nor given another parent.
    if (panel == nullptr) {
        return;
    }
    // Reparenting resets the window flags, so they are set afterwards. Both calls leave the widget
    // hidden until it is shown again, normally by the panel's next Show event.
    panel->setParent(this);
    panel->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Both at the size their layouts will give them when shown, so that the widths match then.
    panel->resize(panel->size().expandedTo(panel->minimumSizeHint()));
    resize(size().expandedTo(minimumSizeHint()));
    // With a 200 px panel, a 180 px extension grows to 200, while a 240 px one widens the panel to
    // 240 instead.
    if (panel->width() < width()) {
        panel->resize(width(), panel->height());
    } else if (width() < panel->width()) {
        resize(panel->width(), height());
    }
}

void CPtzCtrlPanel::dock() {
    // The caller must have checked m_extend. QRect's bottom is top + height - 1, so a 100 px high
    // panel at y = 50 puts the extension at y = 149, on the panel's last pixel row.
    m_extend->move(geometry().bottomLeft());
}

bool CPtzCtrlPanel::event(QEvent* event) {
    // The guarded pointer turns null once the extension is destroyed, so this also covers a widget
    // deleted elsewhere.
    if (m_extend) {
        switch (event->type()) {
            case QEvent::Move:
                dock();
                break;
            case QEvent::Show:
                m_extend->show();
                dock();
                break;
            case QEvent::Hide:
                m_extend->hide();
                break;
            default:
                break;
        }
    }
    // Reached for every event, so following the panel never replaces the frame's own handling.
    return QFrame::event(event);
}

#include "moc_PtzCtrlPanel.cpp"
