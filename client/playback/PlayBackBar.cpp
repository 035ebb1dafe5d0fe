// The transport bar's buttons, sound and map controls, and the command code each press sends.

#include "client/playback/PlayBackBar.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QSlider>
#include <QToolButton>
#include <QToolTip>

#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/InitLanguage.h"

namespace {

// Lays out the transport buttons, the sound button, the volume slider and, where there is a map,
// the map button, and turns presses into commanded() signals. The page answers through the
// setters. The buttons are wired to clicked(), so ticking one from code sends nothing; the slider
// is wired to valueChanged(), so moving it from code does send a volume command. The paused and
// sound states live in the controls' own ticks.
const QSize kTransportSize(32, 30);

}  // namespace

QToolButton* CPlayBackBar::transportButton(const char* tipKey, const char* icon) {
    auto* button = new QToolButton(this);
    button->setToolTip(uiText(tipKey));
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setMinimumSize(kTransportSize);
    button->setIconSize(kTransportSize);
    return button;
}

void CPlayBackBar::makeSoundAndMapControls() {
    m_sound = new QToolButton(this);
    m_sound->setCheckable(true);
    m_sound->setMinimumSize(32, 32);
    // The picture follows the checked state through the style sheet, so no code has to swap icons
    // when the sound is ticked.
    m_sound->setStyleSheet(QStringLiteral(
        "QToolButton{background:url(':/release/skin/Rovana/icon/novoice.png');border:0px;}"
        "QToolButton:checked{background:url(':/release/skin/Rovana/icon/voice.png');}"));
    m_sound->setEnabled(false);
    m_volume = new QSlider(Qt::Horizontal, this);
    // Values stay at 0 or above, which keeps them apart from kSoundOn (-1) and kSoundOff (-2) in
    // the same command argument.
    m_volume->setRange(0, 100);
    m_volume->setEnabled(false);

    // The embedded build has no map, so no map button.
    if (!isEmbeddedBuild()) {
        m_map = new QToolButton(this);
        m_map->setCheckable(true);
        m_map->setToolTip(uiText("show map"));
        m_map->setIcon(
            QIcon(CInitLanguage::instance()->skinPath() + QStringLiteral("/icon/map.png")));
        m_map->setIconSize(QSize(20, 20));
        m_map->setMinimumSize(32, 30);
    }
}

CPlayBackBar::CPlayBackBar(QWidget* parent) : QFrame(parent) {
    m_play = transportButton("Playback.Play", ":/release/skin/Rovana/icon/play.png");
    m_pause = transportButton("Playback.Pause", ":/release/skin/Rovana/icon/pause.png");
    m_stop = transportButton("Playback.Stop", ":/release/skin/Rovana/icon/stop.png");
    m_previousFrame =
        transportButton("Playback.PreOneFrame", ":/release/skin/Rovana/icon/preone.png");
    m_nextFrame =
        transportButton("Playback.NextOneFrame", ":/release/skin/Rovana/icon/nextone.png");
    m_slow = transportButton("Playback.Slow", ":/release/skin/Rovana/icon/slow.png");
    m_fast = transportButton("Playback.Fast", ":/release/skin/Rovana/icon/fast.png");
    // Held down while the window is paused; a click still only sends the pause command.
    m_pause->setCheckable(true);

    // Has to come before the layout, which adds the controls made here and tests m_map.
    makeSoundAndMapControls();
    setFixedHeight(42);

    auto* layout = new QHBoxLayout(this);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    layout->setContentsMargins(8, 0, 0, 0);
    // Spare width is shared 3 to 1 between the left edge and the gap before the sound button: of
    // 400 spare pixels, 300 go left and 100 into the gap.
    layout->addStretch(3);
    for (QToolButton* b : {m_previousFrame, m_slow, m_play, m_pause, m_stop, m_fast, m_nextFrame}) {
        layout->addWidget(b);
    }
    layout->addStretch(1);
    layout->addWidget(m_sound);
    layout->addWidget(m_volume);
    if (m_map) {
        layout->addWidget(m_map);
        connect(m_map, &QToolButton::clicked, this, &CPlayBackBar::onEmap);
    }

    connect(m_play, &QToolButton::clicked, this, &CPlayBackBar::onPlay);
    connect(m_pause, &QToolButton::clicked, this, &CPlayBackBar::onPause);
    connect(m_stop, &QToolButton::clicked, this, &CPlayBackBar::onStop);
    connect(m_fast, &QToolButton::clicked, this, &CPlayBackBar::onSpeed);
    connect(m_slow, &QToolButton::clicked, this, &CPlayBackBar::onSlow);
    connect(m_nextFrame, &QToolButton::clicked, this, &CPlayBackBar::onForward);
    connect(m_previousFrame, &QToolButton::clicked, this, &CPlayBackBar::onRewind);
    connect(m_sound, &QToolButton::clicked, this, qOverload<bool>(&CPlayBackBar::onVoice));
    // Fires on a change made by setValue() too: switching the sound off at 40 sends volume 0,
    // while setting the value already there sends nothing.
    connect(m_volume, &QSlider::valueChanged, this, qOverload<>(&CPlayBackBar::onVoice));
    m_slow->installEventFilter(this);
    m_fast->installEventFilter(this);
}

void CPlayBackBar::onPlay() {
    emit commanded(Play);
}
void CPlayBackBar::onStop() {
    emit commanded(Stop);
}
void CPlayBackBar::onPause() {
    emit commanded(Pause);
}
void CPlayBackBar::onSpeed() {
    emit commanded(Faster);
}
void CPlayBackBar::onSlow() {
    emit commanded(Slower);
}
void CPlayBackBar::onForward() {
    emit commanded(FrameForward);
}
void CPlayBackBar::onRewind() {
    emit commanded(FrameBack);
}
void CPlayBackBar::onEmap() {
    if (!m_map) {
        return;
    }
    emit commanded(ShowMap);
}

void CPlayBackBar::onVoice(bool on) {
    emit commanded(Sound, on ? kSoundOn : kSoundOff);
}

void CPlayBackBar::onVoice() {
    emit commanded(Sound, m_volume->value());
}

void CPlayBackBar::setControlsEnabled(bool on) {
    for (QToolButton* b : {m_play, m_pause, m_stop, m_nextFrame, m_slow, m_fast}) {
        b->setEnabled(on);
    }
    m_previousFrame->setEnabled(false);
    if (!on) {
        // Enabling leaves the pause button alone, so a caller may set the paused state first, as
        // the page's onActiveWnd does.
        setPaused(false);
    }
    setVoiceEnabled(on);
}

void CPlayBackBar::setVoiceEnabled(bool on) {
    if (!on) {
        m_sound->setChecked(false);
        m_volume->setValue(0);
    }
    m_sound->setEnabled(on);
    // The slider also needs the sound ticked: while it is off, the sound button can be pressed but
    // the slider cannot be moved.
    m_volume->setEnabled(on && m_sound->isChecked());
}

void CPlayBackBar::setVoiceState(bool on, int volume) {
    m_sound->setChecked(on);
    m_volume->setEnabled(on);
    // The move sends a volume command back to the page, whose onVolume drops it when it equals the
    // volume on record.
    m_volume->setValue(on ? volume : 0);
}

void CPlayBackBar::setSpeedTip(const QString& text) {
    if (text.isEmpty()) {
        m_slow->setToolTip(uiText("Playback.Slow"));
        m_fast->setToolTip(uiText("Playback.Fast"));
        return;
    }
    m_slow->setToolTip(text);
    m_fast->setToolTip(text);
}

void CPlayBackBar::setPaused(bool paused) {
    m_pause->setChecked(paused);
}

bool CPlayBackBar::isPaused() const {
    // A click flips this tick at once, before the page has answered; the page's setPaused() then
    // puts it to the state on record.
    return m_pause->isChecked();
}

void CPlayBackBar::setMapChecked(bool checked) {
    if (m_map) {
        m_map->setChecked(checked);
    }
}

bool CPlayBackBar::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QToolButton*>(watched);
    // Shows the tip as the pointer enters, without the usual delay. setControlsEnabled gives both
    // speed buttons the same state, so testing m_fast covers m_slow as well. The event still goes
    // on to the base class.
    if (button && (button == m_slow || button == m_fast) && m_fast->isEnabled()) {
        if (event->type() == QEvent::Enter) {
            QToolTip::showText(QCursor::pos(), button->toolTip(), button);
        } else if (event->type() == QEvent::Leave) {
            QToolTip::hideText();
        }
    }
    return QFrame::eventFilter(watched, event);
}
