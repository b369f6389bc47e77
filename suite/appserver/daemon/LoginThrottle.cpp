#include "suite/appserver/daemon/LoginThrottle.h"

#include "suite/appserver/daemon/ServerLog.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace zelto::appserverd {

namespace {

//! A wait as the clerk reads it: whole seconds, rounded up.
QString seconds(LoginThrottle::Clock::duration d)
{
    const auto s = std::max<qint64>(1, (std::chrono::duration_cast<std::chrono::milliseconds>(d).count() + 999) / 1000);
    return s == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(s);
}

//! Takes `step` off the tries under way of `key`; none left, the key goes.
void lessen(std::map<QString, int> &tries, const QString &key, int step)
{
    const auto it = tries.find(key);
    if (it != tries.end() && (it->second -= step) <= 0)
        tries.erase(it);
}

QString minutes(int seconds)
{
    const int m = (seconds + 59) / 60;
    return m == 1 ? QStringLiteral("1 minuto") : QStringLiteral("%1 minutos").arg(m);
}

//! A user name as counted: no longer than any user code (a longer one is no user's).
QString keyOf(const QString &user) { return user.left(kLogFieldLength); }

} // namespace

bool LoginThrottle::over(const Record &r, Clock::time_point now) const
{
    return r.locked ? now >= r.notBefore : now - r.last > std::chrono::seconds(m_limits.lockSeconds);
}

LoginThrottle::Record &LoginThrottle::record(Records &records, const QString &key, Clock::time_point now)
{
    Record &r = records[key];
    if (r.failures > 0 && over(r, now))
        r = Record{};
    return r;
}

LoginThrottle::Record LoginThrottle::current(const Records &records, const QString &key, Clock::time_point now) const
{
    const auto it = records.find(key);
    return it == records.end() || over(it->second, now) ? Record{} : it->second;
}

bool LoginThrottle::mayTry(const QString &typed, const QString &peer, QString &refusal)
{
    const QString user = keyOf(typed);
    std::unique_lock lock(m_mutex);
    const Clock::time_point until = Clock::now() + kLongestTurnWait;
    for (;;) {
        const Clock::time_point now = Clock::now();
        const Record byPeer = current(m_peers, peer, now);
        const Record byUser = current(m_users, user, now);
        if (byPeer.locked) {
            refusal = QStringLiteral("Los ingresos desde este equipo están bloqueados durante %1 por demasiados intentos fallidos. "
                                     "Espere ese tiempo o consulte al administrador del sistema.")
                          .arg(minutes(m_limits.lockSeconds));
            return false;
        }
        if (byUser.locked) {
            refusal = QStringLiteral("El ingreso con el usuario %1 está bloqueado durante %2 por demasiados intentos fallidos. "
                                     "Espere ese tiempo o consulte al administrador del sistema.")
                          .arg(user, minutes(m_limits.lockSeconds));
            return false;
        }
        if (now < std::max(byPeer.notBefore, byUser.notBefore)) {
            refusal = QStringLiteral("Hubo varios intentos fallidos de ingreso: espere %1 antes de intentarlo de nuevo.")
                          .arg(seconds(std::max(byPeer.notBefore, byUser.notBefore) - now));
            return false;
        }
        // No more tries under way than failures would lock it: the others wait their turn.
        const auto under = [](const std::map<QString, int> &tries, const QString &key) {
            const auto it = tries.find(key);
            return it == tries.end() ? 0 : it->second;
        };
        if (byUser.failures + under(m_userTries, user) < m_limits.userLockAfter
            && byPeer.failures + under(m_peerTries, peer) < m_limits.peerLockAfter) {
            ++m_userTries[user];
            ++m_peerTries[peer];
            return true;
        }
        if (m_turn.wait_until(lock, until) == std::cv_status::timeout) {
            refusal = QStringLiteral("Hay muchos intentos de ingreso en curso: espere unos segundos antes de intentarlo de nuevo.");
            return false;
        }
    }
}

void LoginThrottle::done(const QString &typed, const QString &peer)
{
    const QString user = keyOf(typed);
    {
        std::lock_guard lock(m_mutex);
        lessen(m_userTries, user, 1);
        lessen(m_peerTries, peer, 1);
    }
    m_turn.notify_all();
}

QString LoginThrottle::count(Record &r, int delayAfter, int lockAfter, Clock::time_point now)
{
    ++r.failures;
    r.last = now;
    if (r.failures >= lockAfter) {
        r.locked = true;
        r.notBefore = now + std::chrono::seconds(m_limits.lockSeconds);
        return QStringLiteral("bloqueado por %1 s tras %2 intentos fallidos").arg(m_limits.lockSeconds).arg(r.failures);
    }
    if (r.failures < delayAfter)
        return QString();
    const int doublings = std::min(r.failures - delayAfter, 15);
    const qint64 ms = std::min<qint64>(qint64(m_limits.firstDelayMs) << doublings, LoginLimits::kLongestDelayMs);
    r.notBefore = now + std::chrono::milliseconds(ms);
    if (r.delayLogged)
        return QString();
    r.delayLogged = true;
    return QStringLiteral("demorado tras %1 intentos fallidos (espera %2 ms, que crece con cada fallo)").arg(r.failures).arg(ms);
}

QString LoginThrottle::failed(const QString &typed, const QString &peer)
{
    const QString user = keyOf(typed);
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(m_mutex);
    if (m_users.size() >= kTracked)
        prune(m_users, now);
    if (m_peers.size() >= kTracked)
        prune(m_peers, now);
    const QString userEvent = count(record(m_users, user, now), m_limits.userDelayAfter, m_limits.userLockAfter, now);
    const QString peerEvent = count(record(m_peers, peer, now), m_limits.peerDelayAfter, m_limits.peerLockAfter, now);
    QStringList lines;
    if (!userEvent.isEmpty())
        lines << QStringLiteral("ingreso %1 usuario=%2 equipo=%3").arg(userEvent, LogField(user), LogField(peer));
    if (!peerEvent.isEmpty())
        lines << QStringLiteral("ingreso desde el equipo %1 usuario=%2 equipo=%3").arg(peerEvent, LogField(user), LogField(peer));
    return lines.join(QLatin1Char('\n'));
}

void LoginThrottle::succeeded(const QString &user)
{
    std::lock_guard lock(m_mutex);
    m_users.erase(keyOf(user));
}

void LoginThrottle::prune(Records &records, Clock::time_point now)
{
    // The expired first; then, when still too many, the half that failed longest ago.
    for (auto it = records.begin(); it != records.end();)
        it = over(it->second, now) ? records.erase(it) : std::next(it);
    if (records.size() < kTracked)
        return;
    std::vector<Clock::time_point> times;
    times.reserve(records.size());
    for (const auto &[key, r] : records)
        times.push_back(r.last);
    auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    const Clock::time_point cutoff = *middle;
    for (auto it = records.begin(); it != records.end();)
        it = !it->second.locked && it->second.last <= cutoff ? records.erase(it) : std::next(it);
}

QString PeerAddress(const std::string &peer)
{
    QString p = QString::fromStdString(peer);
    const int colon = p.indexOf(QLatin1Char(':'));
    if (p.startsWith(QLatin1String("ipv4:")) || p.startsWith(QLatin1String("ipv6:")))
        p = p.mid(colon + 1);
    if (p.startsWith(QLatin1Char('['))) {
        const int close = p.indexOf(QLatin1Char(']'));
        return close > 0 ? p.mid(1, close - 1) : p;
    }
    const int port = p.lastIndexOf(QLatin1Char(':'));
    return port > 0 && p.count(QLatin1Char(':')) == 1 ? p.left(port) : p;
}

} // namespace zelto::appserverd
