#pragma once
// CWriteTurn: the one order in which the local settings files are written off the GUI thread.

#include <cstdint>
#include <memory>

// A place in the order of the writes of the local settings files (Config.ini, sound.ini) that
// run on workers: each write the GUI thread asks for takes a turn when it is asked, and its job
// writes only once every turn taken before it has ended, so two writes of one file land in the
// order they were asked, whatever their workers do (a later save is never overwritten by an
// earlier one that waited longer for the disk, nor skipped as unchanged on a read made before
// the earlier one landed). A turn held by a write that never runs (a call refused while one of
// its kind runs, an answer dropped with its receiver) ends when the last copy of it goes.
//
// Threads: take() on the GUI thread; wait() and end() on the write's worker; the last copy may
// go on either. The GUI thread never waits for a turn: a turn may be held by a write waiting
// for the GUI thread to start it.
class CWriteTurn {
public:
    static std::shared_ptr<CWriteTurn> take();
    ~CWriteTurn();
    CWriteTurn(const CWriteTurn&) = delete;
    CWriteTurn& operator=(const CWriteTurn&) = delete;

    // Waits until every turn taken before this one has ended.
    void wait();
    // The write is done: the next turn may go. Once; later calls do nothing.
    void end();

    // wait(), the write, end(): the write's result.
    template <typename Write>
    auto run(Write write) {
        wait();
        auto result = write();
        end();
        return result;
    }

    // The writes waiting for their turn now, for any write (tests).
    static int waiting();

private:
    explicit CWriteTurn(uint64_t number) : m_number(number) {}

    const uint64_t m_number;
    bool m_ended = false;  // under the order's lock
};
