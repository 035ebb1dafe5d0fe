// The playback box's commands on its windows: the control bar's transport, sound and volume,
// the window menu, region zoom, snapshot and recording, and the bar following the active window.

#include <QAction>
#include <QCursor>
#include <QMenu>

#include "client/controller/Client.h"
#include "client/controller/ClientCodes.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/playback/PlayBackBar.h"
#include "client/playback/TimePanel.h"
#include "client/playback/page/PlaybackBox.h"
#include "client/wall/VideoWnd.h"

namespace {

// Turns control bar presses, window menu choices and mouse zoom gestures into controller calls on
// playback windows, then writes the outcome back to the bar and the time panel. A transport press
// goes through a table that picks the command from the active window's playback state; it is sent
// to that window, or to every playing one in multi-play mode. The per-window record carries the
// state shared by these handlers: playback state, speed level, sound flag and volume. Activating a
// window reloads the bar from its record and moves the sound to it.
constexpr int kNoAudioManufacturer = 2;  // devices whose recordings carry no sound

// Transport commands of the controller's playback control.
enum PlaybackCommand : unsigned {
    kNormalSpeed = 0,
    kFaster = 1,
    kSlower = 2,
    kPause = 3,
    kResume = 4,
    kFrameBack = 5,
    kFrameForward = 6
};

// A transport press of the control bar: the command it sends, from the active window's state.
struct BarRow {
    int code;  // CPlayBackBar::Command
    unsigned (*command)(const PlaybackFileList& state);
};

// Stop and ShowMap have no row here because onCommanded handles them before it looks in this
// table.
const BarRow kBarRows[] = {
    {CPlayBackBar::Play,
     [](const PlaybackFileList& s) -> unsigned {
         // While state is 1 at a changed speed, Play returns to normal speed; in other cases it
         // resumes. Level 2 in state 1 gives kNormalSpeed, level 2 in state 2 gives kResume.
         return s.speedLevel != 0 && s.state == 1 ? kNormalSpeed : kResume;
     }},
    {CPlayBackBar::Pause, [](const PlaybackFileList&) -> unsigned { return kPause; }},
    {CPlayBackBar::Faster,
     [](const PlaybackFileList& s) -> unsigned {
         // Level 3 is the top step: a press at level 2 still sends kFaster, a press at level 3
         // goes back to normal speed.
         return s.speedLevel < 3 ? kFaster : kNormalSpeed;
     }},
    {CPlayBackBar::Slower,
     [](const PlaybackFileList& s) -> unsigned {
         // The slow side wraps one step earlier than the fast side: level -1 still sends kSlower,
         // level -2 sends kNormalSpeed.
         return s.speedLevel < -1 ? kNormalSpeed : kSlower;
     }},
    {CPlayBackBar::FrameForward, [](const PlaybackFileList&) -> unsigned { return kFrameForward; }},
    {CPlayBackBar::FrameBack, [](const PlaybackFileList&) -> unsigned { return kFrameBack; }},
};

const BarRow* barRowOf(int code) {
    for (const BarRow& row : kBarRows) {
        if (row.code == code) {
            return &row;
        }
    }
    // A code without a row gives null, and onCommanded then sends nothing.
    return nullptr;
}

// Paused and stepping show the pause button held down.
bool pausedState(int state) {
    return state == 2 || state == 4;
}

}  // namespace

namespace playbackpage {

// Level 0 and levels beyond 3 either way give an empty text, which clears the row's text and the
// bar's tip in showSpeedText.
QString speedText(int level) {
    switch (level) {
        case 1:
            return QStringLiteral("x2");
        case 2:
            return QStringLiteral("x4");
        case 3:
            return QStringLiteral("x8");
        case -1:
            return QStringLiteral("1/2");
        case -2:
            return QStringLiteral("1/4");
        case -3:
            return QStringLiteral("1/8");
        default:
            return QString();
    }
}

}  // namespace playbackpage

// ---- The control bar ----

void CPlaybackBox::showSpeedText(int index, int speed) {
    // A negative index stands for the time panel's current row.
    if (index < 0) {
        index = m_timePanel->currentRow();
    }
    const QString text = playbackpage::speedText(speed);
    m_timePanel->setRowText(index, text);
    m_bar->setSpeedTip(text);
}

void CPlaybackBox::onCommanded(int code) {
    // The map request is answered before the record check, so it works with no playback in the
    // active window.
    if (code == CPlayBackBar::ShowMap) {
        emit mapRequested();
        return;
    }
    CPlayWndInfo* rec = recordOf(activeWindow());
    // With no record or state 0 there is nothing to control, so the press only disables the
    // controls.
    if (!rec || rec->pbs.state == 0) {
        m_bar->setControlsEnabled(false);
        return;
    }
    if (code == CPlayBackBar::Stop) {
        closeActiveOrAll();
        return;
    }
    if (const BarRow* row = barRowOf(code)) {
        sendCommand(rec, row->command(rec->pbs));
    }
}

void CPlaybackBox::sendCommand(CPlayWndInfo* active, unsigned command) {
    // Read once, so that sending and the speed display below follow the same mode.
    const bool together = registry()->playbackMultiPlayed;
    if (together) {
        for (CPlayWndInfo* info : playingRecords()) {
            client()->playbackControl(info->window, command);
        }
    } else {
        client()->playbackControl(activeWindow(), command);
    }
    // State and speed are read from the records after the control calls, so the bar shows what
    // they hold then, not what was asked for.
    m_bar->setPaused(pausedState(active->pbs.state));
    if (together) {
        for (CPlayWndInfo* info : playingRecords()) {
            showSpeedText(info->index, info->pbs.speedLevel);
        }
    } else {
        showSpeedText(active->index, active->pbs.speedLevel);
    }
}

void CPlaybackBox::onCommanded(int code, int value) {
    if (code != CPlayBackBar::Sound) {
        return;
    }
    // One value carries both the switch and the volume: the two sound constants are tested first,
    // and any other value is taken as a volume.
    if (value == CPlayBackBar::kSoundOn) {
        onSound(true);
    } else if (value == CPlayBackBar::kSoundOff) {
        onSound(false);
    } else {
        onVolume(value);
    }
}

// ---- Sound, snapshot, recording ----

void CPlaybackBox::onSound(bool on) {
    HWND window = activeWindow();
    CPlayWndInfo* rec = recordOf(window);
    if (!rec) {
        return;
    }
    if (on) {
        // Only a non-negative result marks the sound as on. After a failure the record keeps its
        // old values, and the refresh at the end puts the bar back to them.
        if (client()->openPlaybackSound(window) >= 0) {
            rec->sound = 1;
            // The record's speed field holds the sound volume in this code; the playback rate is
            // pbs.speedLevel. Switching sound on or off resets the volume to 100.
            rec->speed = 100;
        }
    } else {
        client()->closePlaybackSound(window);
        rec->sound = 0;
        rec->speed = 100;
    }
    m_bar->setVoiceState(rec->sound != 0, rec->speed);
}

void CPlaybackBox::onVolume(int volume) {
    HWND window = activeWindow();
    CPlayWndInfo* rec = recordOf(window);
    // The controller is called only when the window has sound and the volume differs, and the new
    // volume is stored only if the call succeeds. followSound later reapplies the stored value.
    if (rec && rec->sound && volume != rec->speed &&
        client()->setPlaybackVolume(window, volume) >= 0) {
        rec->speed = volume;
    }
}

void CPlaybackBox::onCapture() {
    client()->capturePlayback(activeWindow());
}

void CPlaybackBox::onRecord(bool on) {
    if (on) {
        client()->startPlaybackRecord(activeWindow());
    } else {
        client()->stopPlaybackRecord(activeWindow());
    }
}

// ---- The active window ----

void CPlaybackBox::onActiveWnd(void* hwnd) {
    HWND window = static_cast<HWND>(hwnd);
    // Stored before the checks, so a window without playback also becomes the active one.
    registry()->activePlaybackWindow = window;
    CPlayWndInfo* rec = recordOf(window);
    if (!rec || rec->playing == 0) {
        client()->closePlaybackSound(registry()->playbackSoundWindow);
        m_bar->setVoiceState(false, 0);
        m_bar->setControlsEnabled(false);
        return;
    }
    m_bar->setPaused(pausedState(rec->pbs.state));
    m_bar->setControlsEnabled(true);
    showSpeedText(rec->index, rec->pbs.speedLevel);
    followSound(window, rec);
    m_bar->setVoiceState(rec->sound != 0, rec->speed);
}

// Keeps sound on the active window alone, without writing to the records. If window A has sound at
// volume 60 and B has none, activating B closes A's sound; activating A again reopens it at 60 if
// its record still says so.
void CPlaybackBox::followSound(HWND window, const CPlayWndInfo* rec) {
    HWND soundWindow = registry()->playbackSoundWindow;
    if (!rec->sound) {
        if (soundWindow) {
            client()->closePlaybackSound(soundWindow);
        }
        return;
    }
    // The sound is already on this window, so it is not closed and reopened.
    if (soundWindow == window) {
        return;
    }
    if (soundWindow) {
        client()->closePlaybackSound(soundWindow);
    }
    client()->openPlaybackSound(window);
    client()->setPlaybackVolume(window, rec->speed);
}

// ---- The window menu ----

void CPlaybackBox::onRightClicked(void* hwnd) {
    CPlayWndInfo* rec = recordOf(hwnd);
    QMenu menu(this);
    windowmenu::addEntry(&menu, CloseAllWindows);
    menu.addSeparator();
    if (rec && rec->playing != 0) {
        windowmenu::addEntry(&menu, CloseWindow);
        // When the device isn't found, the sound, capture and record entries are still offered.
        CDevice* device = findDeviceOfChannel(rec->channelId);
        if (!device || device->getManufacturer() != kNoAudioManufacturer) {
            // A picture has no sound to hear, take or record.
            const bool picture = rec->pbs.kind == codeOf(PlayKind::Picture);
            // The braced list adds the three entries from left to right before the loop body runs,
            // which fixes their order in the menu.
            for (QAction* a : {windowmenu::addEntry(&menu, Audio, rec->sound != 0),
                               windowmenu::addEntry(&menu, Capture),
                               windowmenu::addEntry(&menu, Record, rec->recording != 0)}) {
                a->setEnabled(!picture);
            }
            menu.addSeparator();
        }
    }
    windowmenu::addEntry(&menu, Floating, m_wall->IsWndFloating(hwnd));
    connect(&menu, &QMenu::triggered, this, &CPlaybackBox::onMenuTriggered);
    // exec blocks until the menu closes, so the menu can live on the stack and its choice is
    // handled during this call.
    menu.exec(QCursor::pos());
    disconnect(&menu, &QMenu::triggered, this, &CPlaybackBox::onMenuTriggered);
}

void CPlaybackBox::onMenuTriggered(QAction* action) {
    // What each entry of the playback window menu runs (`checked`: the entry's tick after the
    // click).
    struct MenuRow {
        windowmenu::Entry entry;
        void (*run)(CPlaybackBox* box, bool checked);
    };
    // The lambdas capture nothing, so they convert to plain function pointers and the table can be
    // static; the box is passed in on each call.
    static const MenuRow kMenuRows[] = {
        {CloseWindow, [](CPlaybackBox* box, bool) { box->closeActiveOrAll(); }},
        {CloseAllWindows, [](CPlaybackBox* box, bool) { box->onCloseAll(); }},
        {Floating,
         [](CPlaybackBox* box, bool checked) {
             box->m_wall->setWndFloating(box->m_wall->GetActiveWnd(), checked);
         }},
        {Capture, [](CPlaybackBox* box, bool) { box->onCapture(); }},
        {Record, [](CPlaybackBox* box, bool checked) { box->onRecord(checked); }},
        {Audio, [](CPlaybackBox* box, bool checked) { box->onSound(checked); }},
    };
    const int entry = windowmenu::entryOf(action);
    // An action whose entry has no row here does nothing.
    for (const MenuRow& row : kMenuRows) {
        if (row.entry == entry) {
            row.run(this, action->isChecked());
            return;
        }
    }
}

// ---- Region zoom ----

void CPlaybackBox::onLocalRange(void* window, QPoint from, QPoint to, int width, int height) {
    client()->selectedRangeVideo(static_cast<HWND>(window), from, to, width, height);
}

void CPlaybackBox::onRectanglePoint(void* window, QPoint first, QPoint second) {
    CPlayWndInfo* rec = recordOf(window);
    // The outline is drawn only over a window that is playing.
    if (rec && rec->playing != 0) {
        m_wall->ShowRegionOutline(window, first, second);
    }
}
