#include "client/playback/PlayBackBar.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QSlider>
#include <QToolButton>
#include <QToolTip>

#include "client/foundation/InitLanguage.h"

namespace {

QString uiText(const char* key) {
    return CInitLanguage::instance()->getString(QLatin1String(key));
}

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

CPlayBackBar::CPlayBackBar(QWidget* parent) : QFrame(parent) {
    play_ = transportButton("Playback.Play", ":/release/skin/Rovana/icon/play.png");
    pause_ = transportButton("Playback.Pause", ":/release/skin/Rovana/icon/pause.png");
    stop_ = transportButton("Playback.Stop", ":/release/skin/Rovana/icon/stop.png");
    previousFrame_ =
        transportButton("Playback.PreOneFrame", ":/release/skin/Rovana/icon/preone.png");
    nextFrame_ = transportButton("Playback.NextOneFrame", ":/release/skin/Rovana/icon/nextone.png");
    slow_ = transportButton("Playback.Slow", ":/release/skin/Rovana/icon/slow.png");
    fast_ = transportButton("Playback.Fast", ":/release/skin/Rovana/icon/fast.png");
    // Held down while the window is paused; a click still only sends the pause command.
    pause_->setCheckable(true);

    sound_ = new QToolButton(this);
    sound_->setCheckable(true);
    sound_->setMinimumSize(32, 32);
    sound_->setStyleSheet(QStringLiteral(
        "QToolButton{background:url(':/release/skin/Rovana/icon/novoice.png');border:0px;}"
        "QToolButton:checked{background:url(':/release/skin/Rovana/icon/voice.png');}"));
    sound_->setEnabled(false);
    volume_ = new QSlider(Qt::Horizontal, this);
    volume_->setRange(0, 100);
    volume_->setEnabled(false);

    map_ = new QToolButton(this);
    map_->setCheckable(true);
    map_->setToolTip(uiText("show map"));
    map_->setIcon(QIcon(CInitLanguage::instance()->skinPath() + QStringLiteral("/icon/map.png")));
    map_->setIconSize(QSize(20, 20));
    map_->setMinimumSize(32, 30);
    setFixedHeight(42);

    auto* layout = new QHBoxLayout(this);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    layout->setContentsMargins(8, 0, 0, 0);
    layout->addStretch(3);
    for (QToolButton* b : {previousFrame_, slow_, play_, pause_, stop_, fast_, nextFrame_}) {
        layout->addWidget(b);
    }
    layout->addStretch(1);
    layout->addWidget(sound_);
    layout->addWidget(volume_);
    layout->addWidget(map_);

    connect(play_, &QToolButton::clicked, this, &CPlayBackBar::onPlay);
    connect(pause_, &QToolButton::clicked, this, &CPlayBackBar::onPause);
    connect(stop_, &QToolButton::clicked, this, &CPlayBackBar::onStop);
    connect(fast_, &QToolButton::clicked, this, &CPlayBackBar::onSpeed);
    connect(slow_, &QToolButton::clicked, this, &CPlayBackBar::onSlow);
    connect(nextFrame_, &QToolButton::clicked, this, &CPlayBackBar::onForward);
    connect(previousFrame_, &QToolButton::clicked, this, &CPlayBackBar::onRewind);
    connect(map_, &QToolButton::clicked, this, &CPlayBackBar::onEmap);
    connect(sound_, &QToolButton::clicked, this, qOverload<bool>(&CPlayBackBar::onVoice));
    connect(volume_, &QSlider::valueChanged, this, qOverload<>(&CPlayBackBar::onVoice));
    slow_->installEventFilter(this);
    fast_->installEventFilter(this);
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
    emit commanded(ShowMap);
}

void CPlayBackBar::onVoice(bool on) {
    emit commanded(Sound, on ? kSoundOn : kSoundOff);
}

void CPlayBackBar::onVoice() {
    emit commanded(Sound, volume_->value());
}

void CPlayBackBar::setControlsEnabled(bool on) {
    for (QToolButton* b : {play_, pause_, stop_, nextFrame_, slow_, fast_}) {
        b->setEnabled(on);
    }
    previousFrame_->setEnabled(false);
    if (!on) {
        setPaused(false);
    }
    setVoiceEnabled(on);
}

void CPlayBackBar::setVoiceEnabled(bool on) {
    if (!on) {
        sound_->setChecked(false);
        volume_->setValue(0);
    }
    sound_->setEnabled(on);
    volume_->setEnabled(on && sound_->isChecked());
}

void CPlayBackBar::setVoiceState(bool on, int volume) {
    sound_->setChecked(on);
    volume_->setEnabled(on);
    volume_->setValue(on ? volume : 0);
}

void CPlayBackBar::setSpeedTip(const QString& text) {
    if (text.isEmpty()) {
        slow_->setToolTip(uiText("Playback.Slow"));
        fast_->setToolTip(uiText("Playback.Fast"));
        return;
    }
    slow_->setToolTip(text);
    fast_->setToolTip(text);
}

void CPlayBackBar::setPaused(bool paused) {
    pause_->setChecked(paused);
}

bool CPlayBackBar::isPaused() const {
    return pause_->isChecked();
}

void CPlayBackBar::setMapChecked(bool checked) {
    map_->setChecked(checked);
}

bool CPlayBackBar::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QToolButton*>(watched);
    if (button && (button == slow_ || button == fast_) && fast_->isEnabled()) {
        if (event->type() == QEvent::Enter) {
            QToolTip::showText(QCursor::pos(), button->toolTip(), button);
        } else if (event->type() == QEvent::Leave) {
            QToolTip::hideText();
        }
    }
    return QFrame::eventFilter(watched, event);
}
