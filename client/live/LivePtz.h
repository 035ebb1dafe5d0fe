#pragma once
// CLivePtz: the live box's PTZ commands, with the held move whose stop it owes and the
// extension panel whose preset selector names the preset a command means.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CPTZExtendPanel;
class QWidget;

// The held move of a PTZ command (move, zoom, focus or iris): a press starts it on the active
// window's channel, and its release goes to that channel whatever the active window shows by
// then (its video failed, the server dropped it, the operator chose another window): a stop sent
// nowhere leaves the camera moving. No widgets; GUI thread only.
class PtzHeldMove {
public:
    // Whether the command moves the camera for as long as it is held.
    static bool isHeld(int command);
    // The channel a command goes to: the held move's for its own release, else the active
    // window's (empty: the command goes nowhere). A press of a held command starts the held move
    // there, in place of any before; its release ends it, and so does another held command's
    // release with a window active. A command with nothing active goes nowhere and leaves the
    // held move as it was: its release still goes to its channel.
    QString target(int command, int parameter, const QString& activeChannel);
    // The held command (-1: none) and the channel it started on.
    int command() const { return m_command; }
    QString channelId() const { return m_channelId; }

private:
    int m_command = -1;
    QString m_channelId;
};

// The PTZ part of the live display box. It owns the extension panel (handed to the shared PTZ
// side panel, deleted with the part so that it never outlives the box whose active window it
// commands) and the held move, and sends each command to the controller for the channel it
// goes to. GUI thread only.
class CLivePtz : public QObject {
    Q_OBJECT
public:
    // The active window's channel (empty: none), read when a command comes.
    using ActiveChannel = std::function<QString()>;
    // The sender of a command to a channel (the controller's ptzControl in the box).
    using Send = std::function<void(const QString& channelId, int command, int parameter)>;
    // Sets the PTZ speed the wall's later commands use.
    using SetSpeed = std::function<void(int speed)>;

    // The panel is made as a child of `box`.
    CLivePtz(QWidget* box, ActiveChannel activeChannel, Send send, SetSpeed setSpeed);
    ~CLivePtz() override;

    CPTZExtendPanel* panel() const;
    // The extension panel of the part made last (null when that part is gone).
    static CPTZExtendPanel* lastPanel();
    const PtzHeldMove& heldMove() const { return m_held; }

public slots:
    // A command of the wall's or the extension panel's buttons. Preset commands come on release
    // with 0 and mean the preset the selector shows; a speed only sets the speed.
    void onPTZCommand(int command, int parameter);
    // A command for the active window's channel (kind 0; other kinds are not the box's).
    void onCommanded(int kind, int command, int parameter);

private:
    QPointer<CPTZExtendPanel> m_panel;
    PtzHeldMove m_held;
    ActiveChannel m_activeChannel;
    Send m_send;
    SetSpeed m_setSpeed;
};
