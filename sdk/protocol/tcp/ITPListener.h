#pragma once
// Receiver of every event of a TCP client (ITPObject / TPTCPClient).

// Threads: every call comes from the thread that runs TPTCPClient::Poll, except onSendDropped,
// which also comes from a thread that calls Close, Connect or ClearSendQueue.
// onData and onSendResult run with the client's lock held (a listener may call Send from them);
// onClose, onTimer and onSendDropped run with it released. A listener may close, reconnect or
// delete the client from any callback; the client touches nothing of itself afterwards.
class ITPListener {
public:
    virtual ~ITPListener() = default;

    // Bytes received; valid during the call only.
    virtual int onData(int engineId, int socket, const char* data, int length) = 0;
    // The peer closed the connection or receiving failed; the client closes the socket after
    // the call (unless the listener closed or reconnected it meanwhile).
    virtual int onClose(int engineId, int socket) = 0;
    // A queued row will never be sent: it was dropped by Close, by the close after a peer
    // close, by a failed Connect, by ClearSendQueue or by an answer 1 to onSendResult.
    // unsentBytes is what was left of it. Each queued row ends with exactly one onSendResult
    // with bytes 0 or one onSendDropped, after which its buffer is no longer used. Rows still
    // queued when the client is destroyed are not reported.
    virtual int onSendDropped(int engineId, int messageId, int sequence, int unsentBytes) {
        return 0;
    }
    // A row was sent: bytes 0 = complete (its buffer is no longer used); bytes > 0 = only that
    // many went out this time; answer 0 to send the rest later, 1 to drop the whole queue.
    virtual int onSendResult(int engineId, int messageId, int sequence, int bytes) = 0;
    // The queue length moved by more than the report step since the last report.
    virtual int onSendQueue(int engineId, int reserved1, int reserved2, int queuedRows) {
        return 0;
    }
    // A timer is due; answer 1 to remove it.
    virtual int onTimer(int timerId, int userValue) { return 0; }
};
