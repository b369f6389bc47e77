/*
 * Runs calls of lent sessions on a fixed set of connections, each living on a thread of its own. A
 * caller of run() queues until a connection is free and its session has no other call running,
 * then hands its job to that connection's thread and blocks until the job ends. The choice of
 * connection favours the one still holding the session's rights. Two kinds of lock are at work:
 * the pool's mutex guards the queue, the busy sessions and the slots' public fields, while each
 * slot's own mutex guards only its jobs and stop flag.
 */
#include "suite/appserver/ConnectionPool.h"

#include <deque>
#include <future>
#include <thread>

namespace zelto {

//! One connection and the thread it lives on, which runs the jobs handed to it one at a time.
class ConnectionPool::Slot
{
public:
    explicit Slot(ServerDatabase database)
        : m_thread([this, database = std::move(database)] { loop(database); })
    {
    }
    ~Slot()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_ready.notify_one();
        // Jobs already queued still run before the join returns, because the loop leaves only when
        // stopped with an empty queue.
        m_thread.join();
    }

    void post(std::function<void(SessionConnection &)> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_ready.notify_one();
    }

    // Read and written under the pool's mutex.
    bool busy = false;
    // Set when the slot is first handed to a call, whether or not the database then opens.
    bool everOpened = false;
    quint64 tenant = 0;
    std::chrono::steady_clock::time_point lastUse{};

private:
    void loop(const ServerDatabase &database)
    {
        // Built and destroyed on this thread, since a Qt SQL connection may be used only from the
        // thread that created it.
        SessionConnection connection(database);
        for (;;) {
            std::function<void(SessionConnection &)> job;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                if (m_jobs.empty())
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // Runs outside the lock, so post() never waits for a statement to finish.
            job(connection);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void(SessionConnection &)>> m_jobs;
    bool m_stop = false;
    // Declared last: the thread starts in the constructor and uses the members above at once, so
    // they must exist by then.
    std::thread m_thread;
};

ConnectionPool::ConnectionPool(ServerDatabase database, int size, std::chrono::milliseconds wait) : m_wait(wait)
{
    if (size < 1)
        throw EDatabaseError(QStringLiteral("El servidor de aplicaciones necesita al menos una conexión a la base de datos."));
    m_slots.reserve(size);
    for (int i = 0; i < size; ++i)
        m_slots.push_back(std::make_unique<Slot>(database));
}

ConnectionPool::~ConnectionPool()
{
    std::unique_lock lock(m_mutex);
    m_freed.wait(lock, [this] { return m_busySessions.empty(); });
    lock.unlock();
    m_slots.clear();
}

int ConnectionPool::opened() const
{
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const auto &slot : m_slots)
        n += slot->everOpened ? 1 : 0;
    return n;
}

int ConnectionPool::waiting() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_waiting.size());
}

// Prefers the free slot whose tenant is the session's grant, which spares putting the rights
// again; then one never used; then the one idle longest. Null when all are busy. Call with the
// pool's mutex held.
ConnectionPool::Slot *ConnectionPool::pick(const AppServerSession &session)
{
    Slot *fresh = nullptr;
    Slot *oldest = nullptr;
    for (const auto &slot : m_slots) {
        if (slot->busy)
            continue;
        // Grant 0 means no log-in, and unused slots also carry tenant 0, so without the first test
        // they would match as if they held rights.
        if (session.grant() != 0 && slot->tenant == session.grant())
            return slot.get();
        if (!slot->everOpened) {
            if (!fresh)
                fresh = slot.get();
        } else if (!oldest || slot->lastUse < oldest->lastUse) {
            oldest = slot.get();
        }
    }
    return fresh ? fresh : oldest;
}

void ConnectionPool::run(AppServerSession &session, const std::function<void()> &job)
{
    if (!session.lent())
        throw EDatabaseError(QStringLiteral("Esta sesión trabaja con su propia conexión a la base de datos."));
    Slot *slot = nullptr;
    {
        std::unique_lock lock(m_mutex);
        // Limits the wait for a connection, not the running time of the job.
        const auto until = std::chrono::steady_clock::now() + m_wait;
        const auto me = m_waiting.insert(m_waiting.end(), &session);
        // One call of a session at a time; the free connections go to the calls waiting longest
        // among those that may run (their session runs no other call).
        const auto ready = [&] {
            // With two slots free and a queue of S1, S1, S2, S3, the first S1 and S2 each claim
            // one, the second S1 is skipped, and S3 goes on waiting.
            int free = 0;
            for (const auto &s : m_slots)
                free += s->busy ? 0 : 1;
            std::set<const AppServerSession *> ahead;
            for (auto it = m_waiting.begin(); it != m_waiting.end() && free > 0; ++it) {
                if (m_busySessions.count(*it) || !ahead.insert(*it).second)
                    continue;
                if (it == me) {
                    slot = pick(session);
                    return slot != nullptr;
                }
                --free;
            }
            return false;
        };
        const bool got = m_freed.wait_until(lock, until, ready);
        m_waiting.erase(me);
        if (!got) {
            // The calls behind this one move up.
            m_freed.notify_all();
            throw EPoolBusy(QStringLiteral("El servidor de aplicaciones está ocupado: sus %1 conexiones a la base de datos siguen en uso. "
                                           "Lo que no se haya guardado sigue en la pantalla; inténtelo de nuevo en unos momentos.")
                                .arg(m_slots.size()));
        }
        slot->busy = true;
        slot->everOpened = true;
        m_busySessions.insert(&session);
    }

    // The promise lives with the job, not on this stack: the slot's thread may still be inside
    // set_value when this thread, woken, returns.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    quint64 tenant = 0;
    // Capturing the caller's locals by reference holds only because run() blocks on the future
    // until the job has finished with them.
    slot->post([&session, &job, &tenant, done](SessionConnection &connection) {
        std::exception_ptr failure;
        session.attach(&connection);
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
            // A call that failed because the database went away leaves its connection closed, to be
            // opened anew by the next call; the session itself stays.
            connection.answers();
        }
        // Detached before the promise is fulfilled, so the caller never resumes with the session
        // still tied to a connection another call may get.
        session.attach(nullptr);
        tenant = connection.tenant();
        if (failure)
            done->set_exception(failure);
        else
            done->set_value();
    });
    // The failure is kept until the slot and session are released; rethrowing earlier would leave
    // both busy for good.
    std::exception_ptr failure;
    try {
        finished.get();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard lock(m_mutex);
        slot->tenant = tenant;
        slot->lastUse = std::chrono::steady_clock::now();
        slot->busy = false;
        m_busySessions.erase(&session);
    }
    // Wakes every waiter, as a single one might belong to a session that is still busy and could
    // not use the slot.
    m_freed.notify_all();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace zelto
