// The order of the local settings files' writes off the GUI thread: one turn after another.

#include "client/controller/calls/WriteTurn.h"

#include <condition_variable>
#include <mutex>
#include <set>

#include "client/foundation/GuiThread.h"

namespace {

struct Order {
    std::mutex lock;
    std::condition_variable moved;  // the turn that may write has changed
    uint64_t taken = 0;             // the turns handed out; the first is 1
    uint64_t current = 1;           // the turn that may write now
    std::set<uint64_t> ended;       // ended turns after the current one, waiting for it
    int waiting = 0;
};

Order& order() {
    static Order theOrder;
    return theOrder;
}

}  // namespace

std::shared_ptr<CWriteTurn> CWriteTurn::take() {
    Q_ASSERT(onGuiThread());
    Order& o = order();
    std::lock_guard<std::mutex> guard(o.lock);
    return std::shared_ptr<CWriteTurn>(new CWriteTurn(++o.taken));
}

CWriteTurn::~CWriteTurn() {
    end();
}

void CWriteTurn::wait() {
    Order& o = order();
    std::unique_lock<std::mutex> guard(o.lock);
    ++o.waiting;
    o.moved.wait(guard, [&] { return o.current == m_number; });
    --o.waiting;
}

void CWriteTurn::end() {
    Order& o = order();
    std::lock_guard<std::mutex> guard(o.lock);
    if (m_ended) {
        return;
    }
    m_ended = true;
    o.ended.insert(m_number);
    while (o.ended.erase(o.current) != 0) {
        ++o.current;
    }
    o.moved.notify_all();
}

int CWriteTurn::waiting() {
    Order& o = order();
    std::lock_guard<std::mutex> guard(o.lock);
    return o.waiting;
}
