#pragma once
// Failed log-ins slow down and then stop the log-ins of the same user name, and of the same client
// address: after a few failures each new try must wait a while (doubled on every failure), after more
// the name (or the address) is locked for a time. A try made before its time is refused without its
// password being looked at, the right one too. Unknown names are counted like known ones, so the
// answers tell nobody which users exist. Failures are forgotten once the lock time passes without one.

#include <QString>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace zelto::appserverd {

struct LoginLimits
{
    static constexpr int kLongestDelayMs = 30000;
    int userDelayAfter = 3;    //!< failures of one user name before its tries wait
    int userLockAfter = 10;    //!< failures of one user name that lock it
    int peerDelayAfter = 10;   //!< the same for one client address
    int peerLockAfter = 30;
    int firstDelayMs = 1000;   //!< the first wait; each further failure doubles it, up to kLongestDelayMs
    int lockSeconds = 900;     //!< how long a lock lasts; failures older than that are forgotten
};

class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;

    explicit LoginThrottle(LoginLimits limits) : m_limits(limits) {}

    //! Whether `user` may try a password from `peer` now; when not, `refusal` is the clerk's message.
    //! A try let in counts as under way until done(). Tries made at once never pass the lock's count:
    //! beyond it a try waits for those under way to end (at most kLongestTurnWait).
    bool mayTry(const QString &user, const QString &peer, QString &refusal);
    //! The end of a try mayTry let in (after failed() or succeeded(), when its password was checked).
    void done(const QString &user, const QString &peer);
    //! A password refused: counts it. Returns the log line of a wait or a lock that starts with it
    //! (once for each), empty when none starts.
    QString failed(const QString &user, const QString &peer);
    //! A password accepted: the user name's failures are forgotten (the address keeps its own).
    void succeeded(const QString &user);

    //! The tracked names and addresses stay below this many; the oldest quiet ones are forgotten.
    static constexpr std::size_t kTracked = 100000;
    static constexpr std::chrono::seconds kLongestTurnWait{10};

private:
    struct Record
    {
        int failures = 0;
        Clock::time_point last;        // the last failure
        Clock::time_point notBefore;   // no try before this (a wait or a lock)
        bool locked = false;
        bool delayLogged = false;
    };
    using Records = std::map<QString, Record>;

    //! Whether a record's lock is over or its failures are old enough to be forgotten.
    bool over(const Record &r, Clock::time_point now) const;
    //! The record of a key (made when missing), its failures forgotten when over.
    Record &record(Records &records, const QString &key, Clock::time_point now);
    //! A copy of the record of a key as it stands now (an empty one when missing or over).
    Record current(const Records &records, const QString &key, Clock::time_point now) const;
    //! Counts a failure; the text of the wait or lock it starts ("" when none).
    QString count(Record &r, int delayAfter, int lockAfter, Clock::time_point now);
    void prune(Records &records, Clock::time_point now);

    LoginLimits m_limits;
    std::mutex m_mutex;
    Records m_users;
    Records m_peers;
    std::map<QString, int> m_userTries;   // tries under way
    std::map<QString, int> m_peerTries;
    std::condition_variable m_turn;       // a try under way ended
};

//! The address of a gRPC peer ("ipv4:10.0.0.7:53211" -> "10.0.0.7", "ipv6:[::1]:53211" -> "::1").
QString PeerAddress(const std::string &peer);

} // namespace zelto::appserverd
