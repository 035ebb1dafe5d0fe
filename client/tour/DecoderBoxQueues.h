#pragma once
// The decoder output box's queues without its widgets: the split commands that go to the decoder
// one at a time in the order asked, with the show modes they carry, and the cameras assigned to
// the outputs, one at a time an output, the last one dropped meanwhile waiting.

#include <QMap>
#include <QSet>
#include <QString>

#include <deque>
#include <optional>

#include "client/controller/SdkMetaTypes.h"
#include "client/tour/DecoderChannelConfig.h"

// The split commands of the box (device configuration type 13): at most one runs (its server
// call sent, its answer awaited), the others wait in the order asked. It also keeps, for each
// window, the show mode the decoder took and the one asked while a command carries it. The box
// (CDecoderDisplayBox) sends what it is told to and reports each answer. GUI thread only.
class DecoderSplitQueue {
public:
    // What a command's answer does: lays out the windows, only checks the split (sync turned
    // on), or records a window's show mode.
    enum class Use { Layout, Check, ShowMode };
    struct Command {
        QString decoderId;
        int count = 0;
        int value = 0;
        Use use = Use::ShowMode;
        HWND window = nullptr;  // a show mode's window and the mode asked for it
        int mode = 0;
    };

    // Queues the command: true when none runs, so that the box sends the next one now.
    bool push(Command command);
    // The command to send next; null when none waits.
    const Command* next() const { return m_waiting.empty() ? nullptr : &m_waiting.front(); }
    // The next command was sent: it runs until its answer.
    void started();
    // The running command's answer (`result` below 0: refused). A show mode the decoder took is
    // recorded; the mode asked for the window is forgotten unless another command of the window
    // waits.
    void finished(const Command& command, int result);
    // A command runs or waits.
    bool busy() const { return m_running || !m_waiting.empty(); }

    // A window's show mode changed on the wall (0 grid, 2 enlarged). With sync on, a mode other
    // than the one asked last while one waits, else the one the decoder took, goes to the decoder
    // for a window it has: true, and the mode is recorded once the decoder has taken it.
    // Otherwise false: the mode is recorded at once (unless one asked for the window waits), but
    // not for a window the decoder does not have.
    bool showModeChanged(HWND window, int mode, bool sync, bool decoderHasWindow);
    // The show mode the decoder took for the window (0 when none was recorded).
    int takenMode(HWND window) const { return m_takenModes.value(window, 0); }

private:
    // A show mode of the window waits in the queue.
    bool showModeWaits(HWND window) const;

    std::deque<Command> m_waiting;  // not sent yet, in the order asked
    bool m_running = false;
    QMap<HWND, int> m_takenModes;  // the show mode the decoder took for a window
    QMap<HWND, int> m_askedModes;  // the show mode last asked for a window while one waits
};

// A camera to write into an output of the decoder (the source none when the camera or its
// device is unknown: the block is read but nothing is written).
struct DecoderAssignment {
    QString decoderId;
    int index = 0;
    HWND window = nullptr;
    std::optional<SingleSource> source;
};

// The assignments of cameras to a decoder's outputs: one runs at a time for an output (the
// server call reads, changes and writes the output's block), and a camera dropped on the output
// meanwhile waits for its end and takes its place; only the last one dropped waits. GUI thread
// only.
class DecoderAssignments {
public:
    // The server call's kind of an output's assignment.
    static QString kindOf(const QString& decoderId, int index);

    // Whether the assignment waits: its output's runs (the one that waited before is dropped).
    bool waits(const DecoderAssignment& assignment);
    // The assignment's call started.
    void started(const DecoderAssignment& assignment);
    // The assignment's call answered: the one that waited for the output, taken out, or none.
    std::optional<DecoderAssignment> finished(const DecoderAssignment& assignment);
    // An assignment runs.
    bool busy() const { return !m_running.isEmpty(); }

private:
    QSet<QString> m_running;                     // by kind
    QMap<QString, DecoderAssignment> m_waiting;  // by kind: the camera dropped meanwhile
};
