#pragma once
// A fixed number of database connections shared by many sessions (the network server's clerks).
// Each connection lives on a thread of its own (a database connection belongs to the thread that
// opened it); a call of a session is run on a free one, which the session first gives its rights
// (unless it still holds them from its previous call), so that many sessions need only a few
// connections. A session runs one call at a time; a call that finds every connection busy waits for
// one, first come first served, and is refused with a clear message when none frees in time.

#include "platform/core/Exceptions.h"
#include "suite/appserver/AppServerSession.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace zelto {

//! Every connection of the pool stayed busy for as long as a call may wait.
class EPoolBusy : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

class ConnectionPool
{
public:
    //! `size` connections to `database`, each opened at its first use; a call waits at most `wait`.
    ConnectionPool(ServerDatabase database, int size, std::chrono::milliseconds wait);
    //! Waits for the calls running, then each thread closes its connection.
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool &) = delete;
    ConnectionPool &operator=(const ConnectionPool &) = delete;

    //! Runs `job` with `session` attached to a connection of the pool, on that connection's thread,
    //! and waits for it; the job's exception comes back here. Fails with EPoolBusy when no connection
    //! frees in time. After a failed job a connection that no longer answers is closed (the next call
    //! opens it anew): the session stays.
    void run(AppServerSession &session, const std::function<void()> &job);

    int size() const { return static_cast<int>(m_slots.size()); }
    //! How many connections have been opened so far (for the log and the tests).
    int opened() const;
    //! How many calls wait for a connection now.
    int waiting() const;

private:
    class Slot;

    //! A free slot for the session, best first: the one holding its rights, one never opened, the one
    //! idle longest. nullptr when all are busy.
    Slot *pick(const AppServerSession &session);

    std::chrono::milliseconds m_wait;
    std::vector<std::unique_ptr<Slot>> m_slots;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    std::set<const AppServerSession *> m_busySessions;
    std::list<const AppServerSession *> m_waiting;   // the sessions of the calls waiting, oldest first
};

} // namespace zelto
