// TPTCPClient against a real loopback peer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sdk/protocol/tcp/TPTCPClient.h"
#include "tests/sdk/protocol/LoopbackPeerTestSupport.h"
#include "tests/support/RefusingPort.h"
#include "tests/support/WaitUntil.h"

namespace {

// Records every event as text; scripted answers and actions per callback.
class RecordingListener : public ITPListener {
public:
    // Appends, because TCP keeps no message borders: one answer may arrive in several calls.
    int onData(int, int, const char* data, int length) override {
        received.append(data, static_cast<size_t>(length));
        return 0;
    }
    int onClose(int, int) override {
        events.push_back("close");
        // Runs after "close" is recorded, so the order of events holds even when the action itself
        // closes the client and so brings further callbacks.
        if (onCloseAction) {
            onCloseAction();
        }
        return 0;
    }
    int onSendDropped(int, int id, int sequence, int unsent) override {
        events.push_back("dropped " + std::to_string(id) + " " + std::to_string(sequence) + " " +
                         std::to_string(unsent));
        return 0;
    }
    int onSendResult(int, int id, int sequence, int bytes) override {
        // A positive count reports a row that went out in part; 0 means the row is complete.
        // Partial reports are only summed up, since their number depends on the socket buffers and
        // would make the event list unpredictable.
        if (bytes > 0) {
            partialBytes += bytes;
            ++partialReports;
            return partialAnswer;
        }
        events.push_back("sent " + std::to_string(id) + " " + std::to_string(sequence));
        return 0;
    }
    int onSendQueue(int, int, int, int queued) override {
        events.push_back("queue " + std::to_string(queued));
        return 0;
    }
    int onTimer(int id, int user) override {
        events.push_back("timer " + std::to_string(id) + " " + std::to_string(user));
        return timerAnswer;
    }

    std::vector<std::string> events;
    std::string received;
    long long partialBytes = 0;
    int partialReports = 0;
    // Answer to a partial send: 0 goes on with the row, 1 gives up the whole queue.
    int partialAnswer = 0;
    int timerAnswer = 0;
    std::function<void()> onCloseAction;
};

using Events = std::vector<std::string>;

// Polls until pred holds; each pass waits for an event at most 50 ms, so a passing test never
// waits for time to run out.
bool PollUntil(TPTCPClient& client, const std::function<bool()>& pred, int maxPasses = 400) {
    // The condition is tested before each poll, so no poll follows once it holds. With waits of 50
    // ms, 400 passes give a failing test about 20 seconds.
    for (int i = 0; i < maxPasses && !pred(); ++i) {
        client.Poll();
    }
    return pred();
}

// Gives a client whose connection the peer has accepted. The timeout serves both connecting and
// polling, so it is 5 seconds for the connect and 50 ms afterwards. The listener is used through
// its address and must outlive the client.
std::unique_ptr<TPTCPClient> ConnectedClient(RecordingListener& listener, LoopbackPeer& peer) {
    auto client = std::make_unique<TPTCPClient>(new CThreadMutex(), &listener);
    client->SetSelectTimeout(5, 0);
    // An EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_GE(client->Connect("127.0.0.1", peer.Port()), 0);
    client->SetSelectTimeout(0, 50000);
    EXPECT_TRUE(peer.Accept());
    return client;
}

// Bytes climb by 7 modulo 251, and as 251 is prime the pattern repeats only after 251 bytes. With
// seed 3 it begins 3, 10, 17. A few bytes lost or sent twice therefore shift everything after them
// and show up in a comparison.
std::string Pattern(size_t n, int seed) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) % 251);
    }
    return bytes;
}

TEST(TcpClient, RowsQueuedBeforeConnectGoOutInOrderAndDataComesBack) {
    LoopbackPeer peer;
    RecordingListener listener;
    TPTCPClient client(nullptr, &listener);
    const std::string first = "POST /a HTTP/1.1\r\n\r\n";
    const std::string second = "GET /b HTTP/1.1\r\n\r\n";
    // The result is the row's sequence number, counted from 1 in a new client. The same number
    // comes back later in the "sent" event.
    EXPECT_EQ(client.Send(10, first.data(), static_cast<int>(first.size())), 1);
    EXPECT_EQ(client.Poll(), -1);  // not connected: the row waits
    client.SetSelectTimeout(5, 0);
    ASSERT_GE(client.Connect("127.0.0.1", peer.Port()), 0);
    client.SetSelectTimeout(0, 50000);
    ASSERT_TRUE(peer.Accept());
    EXPECT_EQ(client.Send(11, second.data(), static_cast<int>(second.size())), 2);
    // Waits on the events and not on the peer, so that both rows are reported complete before the
    // peer's blocking side reads them.
    ASSERT_TRUE(PollUntil(client, [&] { return listener.events.size() == 2; }));
    EXPECT_EQ(listener.events, (Events{"sent 10 1", "sent 11 2"}));
    EXPECT_EQ(peer.Read(first.size() + second.size()), first + second);

    peer.Write("HTTP/1.1 200 OK\r\n\r\n");
    // 19 is the length of the answer: 15 characters of status line and two CR LF pairs.
    ASSERT_TRUE(PollUntil(client, [&] { return listener.received.size() == 19; }));
    EXPECT_EQ(listener.received, "HTTP/1.1 200 OK\r\n\r\n");
    EXPECT_EQ(client.Poll(), 1);  // nothing left to do
}

TEST(TcpClient, PartialSendsContinueAtTheRightByte) {
    LoopbackPeer peer;
    RecordingListener listener;
    TPTCPClient client(new CThreadMutex(), &listener);
    // Small buffers, set before the connection exists, make sure that a row of 1 MiB cannot go out
    // in one call.
    client.SetSocketBufferSizes(4096, 4096);
    client.SetSelectTimeout(5, 0);
    ASSERT_GE(client.Connect("127.0.0.1", peer.Port()), 0);
    client.SetSelectTimeout(0, 50000);
    ASSERT_TRUE(peer.Accept());

    const std::string big = Pattern(1 << 20, 3);
    const std::string tail = Pattern(1000, 99);
    const int bigSeq = client.Send(1, big.data(), static_cast<int>(big.size()));
    const int tailSeq = client.Send(2, tail.data(), static_cast<int>(tail.size()));
    client.Poll();  // the peer is not reading: only part of the big row fits
    ASSERT_GE(listener.partialReports, 1);
    EXPECT_LT(listener.partialBytes, static_cast<long long>(big.size()));
    // The first row is unfinished, and the second must not overtake it, so no row has been
    // reported as sent yet.
    EXPECT_TRUE(listener.events.empty());

    std::string atPeer;
    // The peer reads on its own thread, because this one has to keep polling: each side can only
    // go on while the other moves bytes.
    std::thread reader([&] { atPeer = peer.Read(big.size() + tail.size()); });
    const bool done = PollUntil(
        client, [&] { return listener.events.size() == 2; }, 100000);
    // Joined before the assertion, because a failing ASSERT leaves the function and destroying a
    // thread that is still joinable ends the program.
    reader.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(atPeer, big + tail);  // no byte repeated or skipped across partial sends
    EXPECT_EQ(listener.events,
              (Events{"sent 1 " + std::to_string(bigSeq), "sent 2 " + std::to_string(tailSeq)}));
}

// Giving up a partly sent row cannot keep the rows behind it, as the peer would take their bytes
// for the rest of the first one. So the whole queue goes, each row with the number of bytes that
// did not leave.
TEST(TcpClient, AnswerOneToAPartialSendDropsTheQueueReportingEachRowOnce) {
    LoopbackPeer peer;
    RecordingListener listener;
    listener.partialAnswer = 1;
    auto client = ConnectedClient(listener, peer);
    client->SetSocketBufferSizes(4096, 4096);
    const std::string big = Pattern(1 << 20, 1);
    client->Send(1, big.data(), static_cast<int>(big.size()));
    client->Send(2, "abc", 3);
    client->Poll();
    ASSERT_EQ(listener.partialReports, 1);
    // For the first row the unsent part is its size less what was reported as partly sent; the
    // second never started and counts its full 3 bytes.
    const long long unsent = static_cast<long long>(big.size()) - listener.partialBytes;
    EXPECT_EQ(listener.events, (Events{"dropped 1 1 " + std::to_string(unsent), "dropped 2 2 3"}));
    EXPECT_TRUE(client->GetSendQueue()->empty());
}

// Closing may come from the client after onClose returns or from the listener inside it. Both ways
// must give the same events: the close first, then the rows in queue order.
TEST(TcpClient, PeerCloseIsReportedOnceAndQueuedRowsAreDroppedOnce) {
    struct Variant {
        const char* name;
        bool listenerCloses;
    };
    for (const Variant v : {Variant{"client closes", false}, Variant{"listener closes", true}}) {
        SCOPED_TRACE(v.name);
        LoopbackPeer peer;
        RecordingListener listener;
        auto client = ConnectedClient(listener, peer);
        if (v.listenerCloses) {
            // Close is called here from inside Poll, so the queue is emptied while Poll is still
            // running and must not be reported again when it goes on.
            listener.onCloseAction = [&] { client->Close(); };
        }
        // The peer closes before the rows are queued. The expected events hold no "sent", so Poll
        // has to notice the end of the connection before it writes a row.
        peer.CloseConnection();
        client->Send(5, "late", 4);
        client->Send(6, "later", 5);
        ASSERT_TRUE(PollUntil(*client, [&] { return client->GetSocket() < 0; }));
        EXPECT_EQ(listener.events, (Events{"close", "dropped 5 1 4", "dropped 6 2 5"}));
        // Polling a closed client answers -1 and adds no event; the count below stays at 3.
        EXPECT_EQ(client->Poll(), -1);
        EXPECT_EQ(listener.events.size(), 3u);
    }
}

TEST(TcpClient, ListenerMayDeleteOrReconnectTheClientFromOnClose) {
    LoopbackPeer peer;
    RecordingListener listener;
    // Ownership is taken out of the unique_ptr, because the callback deletes the client itself and
    // a second delete must not follow.
    TPTCPClient* client = ConnectedClient(listener, peer).release();
    listener.onCloseAction = [&] {
        delete client;
        client = nullptr;
    };
    client->Send(1, "x", 1);
    peer.CloseConnection();
    // The callback sets client to null during Poll, so the call goes through a copy of the
    // pointer. The loop tests client before each pass, and the copy is not used once the object is
    // gone.
    TPTCPClient* polled = client;
    for (int i = 0; i < 400 && client != nullptr; ++i) {
        polled->Poll();  // must not touch the client after the callback deleted it
    }
    EXPECT_EQ(client, nullptr);
    EXPECT_EQ(listener.events, Events{"close"});  // the destructor reports nothing

    // Reconnecting from onClose: the new connection must survive the end of that Poll.
    LoopbackPeer second;
    RecordingListener again;
    // The same peer accepts a second connection here; its first one was closed above.
    auto reconnecting = ConnectedClient(again, peer);
    again.onCloseAction = [&] {
        // The old connection is closed before the new one is made. The timeout is raised for the
        // connect and put back, because this runs inside Poll and later polls need the short wait.
        reconnecting->Close();
        reconnecting->SetSelectTimeout(5, 0);
        reconnecting->Connect("127.0.0.1", second.Port());
        reconnecting->SetSelectTimeout(0, 50000);
    };
    peer.CloseConnection();
    ASSERT_TRUE(PollUntil(*reconnecting, [&] { return !again.events.empty(); }));
    // The open socket is the new one: had Poll finished its own closing after the callback, it
    // would have closed this connection and the result would be negative.
    EXPECT_GE(reconnecting->GetSocket(), 0);
    ASSERT_TRUE(second.Accept());
    reconnecting->Send(1, "fresh", 5);
    // The two events are the close of the old connection and the sent row on the new one.
    ASSERT_TRUE(PollUntil(*reconnecting, [&] { return again.events.size() == 2; }));
    EXPECT_EQ(second.Read(5), "fresh");
}

TEST(TcpClient, FailedConnects) {
    RecordingListener listener;
    TPTCPClient client(nullptr, &listener);
    client.SetSelectTimeout(1, 0);
    // Bad address texts fail without touching the network (no name lookup).
    for (const char* text : {"10.0.0.300", "localhost", "", "1.2.3"}) {
        EXPECT_EQ(client.Connect(text, 80), -1) << text;
    }
    EXPECT_EQ(client.Connect(nullptr, 80), -1);
    // So do ports outside 1..65535, never taken modulo 65536: the listener's port plus 65536
    // reaches nothing.
    LoopbackPeer listening;
    for (int port : {0, -1, 65536, listening.Port() + 65536}) {
        EXPECT_EQ(client.Connect("127.0.0.1", port), -1) << port;
        EXPECT_EQ(client.GetSocket(), -1) << port;
    }

    // Refused: nothing listens on the port. A queued row is dropped and reported.
    const sendral::test::RefusingPort refusing;
    // Port 0 would fail for its range alone and the refusal would not be tested.
    ASSERT_NE(refusing.port(), 0);
    client.Send(3, "q", 1);
    EXPECT_EQ(client.Connect("127.0.0.1", refusing.port()), -1);
    EXPECT_EQ(client.GetSocket(), -1);
    // A failed connect empties the queue, unlike rows queued before a connect that succeeds, which
    // wait and go out. The calls above with bad addresses or ports had nothing queued to report.
    EXPECT_EQ(listener.events, Events{"dropped 3 1 1"});

    // Not answered in time: a listener whose accept queue is full never completes the
    // handshake. With the default timeout Connect gives up at once; with a short one, after it.
    LoopbackPeer full(0);
    TPTCPClient filler(nullptr, &listener);
    filler.SetSelectTimeout(5, 0);
    // This connection takes the place in the peer's accept queue, and the peer does not accept it,
    // so the attempts below stay unanswered.
    ASSERT_GE(filler.Connect("127.0.0.1", full.Port()), 0);
    TPTCPClient defaults(nullptr, &listener);
    EXPECT_EQ(defaults.Connect("127.0.0.1", full.Port()), -1);
    // 20000 microseconds, that is 20 ms; the failed wait must leave no socket behind.
    client.SetSelectTimeout(0, 20000);
    EXPECT_EQ(client.Connect("127.0.0.1", full.Port()), -1);
    EXPECT_EQ(client.GetSocket(), -1);
}

TEST(TcpClient, SendAfterResetFailsWithoutSignal) {
    std::signal(SIGPIPE, SIG_DFL);  // a SIGPIPE would end the test program
    LoopbackPeer peer;
    RecordingListener listener;
    auto client = ConnectedClient(listener, peer);
    peer.ResetConnection();
    // Waits until the reset is known to the local socket. Sending sooner could still succeed, as
    // the kernel takes bytes before it learns of the reset.
    pollfd p{client->GetSocket(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);  // the reset has arrived
    EXPECT_EQ(client->SendRaw(0, "after reset", 11), -1);
    // The second send matters most: the first uses up the pending reset error, and writing once
    // more to a broken connection is what raises SIGPIPE by default.
    EXPECT_EQ(client->SendRaw(0, "and again", 9), -1);

    client->Send(8, "queued", 6);
    // The failed raw sends report nothing and leave the socket open; the close and the dropped row
    // come from Poll.
    ASSERT_TRUE(PollUntil(*client, [&] { return client->GetSocket() < 0; }));
    EXPECT_EQ(listener.events, (Events{"close", "dropped 8 1 6"}));
    EXPECT_EQ(client->SendRaw(0, "x", 1), -1);
}

// Sequence numbers run modulo 65536, so after 65535 come 0 and 1. Zero is thus a valid number, and
// a caller must test for a negative result to find a refused row.
TEST(TcpClient, SequencesWrapAndTheQueueLimitRefusesRows) {
    RecordingListener listener;
    TPTCPClient client(nullptr, &listener);
    const char byte = 'b';
    int last = 0;
    for (int i = 1; i <= 65535; ++i) {
        last = client.Send(0, &byte, 1);
        ASSERT_EQ(last, i);
    }
    EXPECT_EQ(client.Send(0, &byte, 1), 0);  // the 65536th send
    EXPECT_EQ(client.Send(0, &byte, 1), 1);
    // 65535 rows from the loop and two more. Nothing is connected, so nothing has left the queue,
    // and Close reports each row as dropped.
    EXPECT_EQ(client.GetSendQueue()->size(), 65537u);
    EXPECT_EQ(client.Close(), 0);
    EXPECT_EQ(listener.events.size(), 65537u);
    EXPECT_TRUE(client.GetSendQueue()->empty());

    client.SetSendQueueLimit(2);
    EXPECT_GE(client.Send(0, &byte, 1), 0);
    EXPECT_GE(client.Send(0, &byte, 1), 0);
    // The queue holds its limit of two, so the third row is refused with -1.
    EXPECT_EQ(client.Send(0, &byte, 1), -1);
    EXPECT_EQ(client.Send(0, nullptr, 5), -1);
    EXPECT_EQ(client.ClearSendQueue(), 0);
    // Two more events than before: the refused sends were never queued and are not reported as
    // dropped.
    EXPECT_EQ(listener.events.size(), 65539u);
}

TEST(TcpClient, TimersFollowTheInjectedClock) {
    RecordingListener listener;
    TPTCPClient client(nullptr, &listener);
    int64_t now = 1000;
    // The clock reads a variable of the test, so time moves only when the test assigns it and no
    // real waiting is needed.
    client.SetClock([&] { return now; });
    EXPECT_EQ(client.SetTimer(-1, 0, 0), -1);
    EXPECT_EQ(client.SetTimer(0, -1, 0), -1);
    EXPECT_EQ(client.KillTimer(42), -1);
    EXPECT_EQ(client.NextTimerInMs(), -1) << "no timer: nothing to wait for";
    // The arguments are the interval, the delay before the first firing, both in milliseconds, and
    // a number handed back to onTimer. Here that is due at once and then after 10000 ms.
    const int everyTen = client.SetTimer(10000, 0, 7);
    const int delayed = client.SetTimer(1000, 500, 8);
    EXPECT_EQ(everyTen, 1);
    EXPECT_EQ(delayed, 2);
    EXPECT_EQ(client.NextTimerInMs(), 0) << "the first delay of 0 is due now";

    struct Step {
        int64_t at;
        Events fired;
        int64_t nextMs;  // until the earliest timer is due, after the poll
    };
    const std::string ten = "timer 1 7";
    const std::string other = "timer 2 8";
    // The interval restarts at the poll that fired, not at the time that was due. The second timer
    // fires at 2500 and is due from 3500; polled at 10999 it fires once and is next due at 11999.
    // The first is due at 11000, hence 1 ms, and after it fires 999 ms remain to 11999.
    const Step steps[] = {
        {1000, {ten}, 500},  // first delay 0: the next poll, even unconnected
        {1499, {}, 1},
        {1500, {other}, 1000},
        {2499, {}, 1},
        {2500, {other}, 1000},
        {10999, {other}, 1},  // 2500 + 1000 <= 10999: fires once per poll, not per
                              // interval
        {11000, {ten}, 999},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        now = step.at;
        listener.events.clear();
        // Timers run though the client is not connected; the -1 speaks of the connection and not
        // of the timers.
        EXPECT_EQ(client.Poll(), -1);
        EXPECT_EQ(listener.events, step.fired);
        EXPECT_EQ(client.NextTimerInMs(), step.nextMs);
    }
    listener.timerAnswer = 1;  // answering 1 removes the timer
    // The first timer last fired at 11000 and is due again exactly now; the second has been due
    // since 11999. Both fire one last time, because the answer of 1 is read after the callback.
    now = 21000;
    listener.events.clear();
    client.Poll();
    EXPECT_EQ(listener.events, (Events{ten, other}));
    now = 99000;
    listener.events.clear();
    client.Poll();
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(client.NextTimerInMs(), -1);
    // A timer removed by its answer is gone for KillTimer too.
    EXPECT_EQ(client.KillTimer(everyTen), -1);
    EXPECT_EQ(client.SetTimer(5, 5, 0), 3);  // ids keep counting
}

TEST(TcpClient, SelectTimeoutUnitAndReceiveBufferOptions) {
    RecordingListener listener;
    TPTCPClient client(nullptr, &listener);
    int seconds = -1;
    int micros = -1;
    client.GetSelectTimeout(&seconds, &micros);
    // Both parts are folded into microseconds, so one comparison covers them: 3 s and 250 us below
    // give 3000250.
    EXPECT_EQ(seconds * 1000000 + micros, 1);  // 0 s 1 us by default
    EXPECT_EQ(client.SetSelectTimeout(-1, 0), -1);
    EXPECT_EQ(client.SetSelectTimeout(0, -1), -1);
    EXPECT_EQ(client.SetSelectTimeout(3, 250), 0);
    client.GetSelectTimeout(&seconds, &micros);
    EXPECT_EQ(seconds * 1000000 + micros, 3000250);

    client.SetTimeoutUnit(ITPObject::TimeoutUnit::WholeSeconds);
    // In whole seconds the second argument is accepted but has no effect: 5 and 999 give 5000000
    // and not 5000999.
    EXPECT_EQ(client.SetSelectTimeout(5, 999), 0);
    client.GetSelectTimeout(&seconds, &micros);
    EXPECT_EQ(seconds * 1000000 + micros, 5000000);

    EXPECT_EQ(client.GetRecvBufferSize(), 65536);
    EXPECT_EQ(client.EnlargeRecvBuffer(), 0);
    // Enlarging once adds 32768 bytes, half of the first size.
    EXPECT_EQ(client.GetRecvBufferSize(), 98304);
}

// With a step of 2 the length is reported when it differs by more than 2 from the last report.
// From 0 to 4 is such a move, and so is the way back from 4 to 0.
TEST(TcpClient, QueueLengthIsReportedWhenItMovesByMoreThanTheStep) {
    LoopbackPeer peer;
    RecordingListener listener;
    auto client = ConnectedClient(listener, peer);
    client->SetQueueReportStep(2);
    const std::string big = Pattern(1 << 20, 5);
    client->Send(0, big.data(), static_cast<int>(big.size()));
    for (int i = 1; i <= 3; ++i) {
        // Ids run from 0 to 3 while sequences start at 1, which is why the events below pair them
        // as "0 1" to "3 4".
        client->Send(i, "r", 1);
    }
    client->Poll();  // the big row goes out in part: four rows stay queued
    EXPECT_EQ(listener.events, Events{"queue 4"});

    // Reads the big row and the three single bytes behind it, so that the whole queue can drain.
    std::thread reader([&] { peer.Read(big.size() + 3); });
    const bool done = PollUntil(
        *client, [&] { return listener.events.size() == 6; }, 100000);
    reader.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(listener.events,
              (Events{"queue 4", "sent 0 1", "sent 1 2", "sent 2 3", "sent 3 4", "queue 0"}));
}

}  // namespace

// Another thread's Send goes on while Connect waits for a connection that is slow to come (the
// peer's accept queue is full until the test makes room in it).
TEST(TcpClient, TheConnectWaitLetsOtherThreadsSend) {
    LoopbackPeer peer(0);
    // A plain socket fills the peer's queue. A second client is not needed, as this connection
    // just has to hold the place.
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(peer.Port()));
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    RecordingListener listener;
    TPTCPClient client(new CThreadMutex(), &listener);
    client.SetSelectTimeout(60, 0);  // only a failing test waits it out
    std::atomic<bool> returned{false};
    // A value that is neither the -1 of a failure nor a success. The thread writes it and the test
    // reads it after the join, so it needs no atomic.
    int result = -2;
    std::thread connecting([&] {
        result = client.Connect("127.0.0.1", peer.Port());
        returned = true;
    });
    // The socket becomes visible while the connect is still waiting, which marks the moment from
    // which a Send really competes with it.
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return client.GetSocket() >= 0; }));
    // This returns at once only if Connect does not hold the client's mutex while it waits. If it
    // did, the send would sit here until the connect ended, and the flag below would be true.
    EXPECT_GE(client.Send(0, "queued", 6), 0);
    EXPECT_FALSE(returned.load()) << "the send waited for the connect";
    ASSERT_TRUE(peer.Accept());  // the filler's place: the waiting connection gets in
    // Joined before the result is read and before the client, which the thread uses, goes out of
    // scope.
    connecting.join();
    EXPECT_GE(result, 0);
    ::close(filler);
}
