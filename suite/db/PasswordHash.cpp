#include "suite/db/PasswordHash.h"

#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QMap>
#include <QRegularExpression>
#include <sodium.h>

#include <algorithm>
#include <mutex>
#include <semaphore>
#include <thread>

namespace zelto {

namespace {

void ensureSodium()
{
    // The static runs sodium_init once, even with several threads arriving together. It answers 0
    // the first time and 1 when already initialised, so only a negative result is a failure, and
    // that result is kept for later calls.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw EOutOfResources(QStringLiteral("No se pudo iniciar la biblioteca criptográfica (libsodium)."));
}

// Wipes the UTF-8 copy of a password once it has been used.
class SecretBytes
{
public:
    explicit SecretBytes(const QString &text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), static_cast<size_t>(m_bytes.size())); }
    // A second owner would share the QByteArray's buffer, and data() in the destructor would then
    // detach and wipe a new copy instead of the original bytes.
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

//! The hashes worked out at once: each holds its cost's memory while it runs.
std::counting_semaphore<> &hashTurns()
{
    static std::counting_semaphore<> turns(std::clamp<std::ptrdiff_t>(std::thread::hardware_concurrency() / 2, 2, 8));
    return turns;
}

class HashTurn
{
public:
    HashTurn() { hashTurns().acquire(); }
    ~HashTurn() { hashTurns().release(); }
    HashTurn(const HashTurn &) = delete;
    HashTurn &operator=(const HashTurn &) = delete;
};

QString hashWith(const QString &password, unsigned long long passes, size_t memoryBytes)
{
    ensureSodium();
    SecretBytes secret(password);
    char out[crypto_pwhash_STRBYTES];
    const HashTurn turn;
    if (crypto_pwhash_str_alg(out, secret.data(), secret.size(), passes, memoryBytes, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw EOutOfResources(QStringLiteral("No hay memoria suficiente para calcular la clave cifrada."));
    return QString::fromLatin1(out);
}

} // namespace

QString HashPassword(const QString &password, HashCost cost)
{
    const bool minimal = cost == HashCost::Minimal;
    return hashWith(password, minimal ? crypto_pwhash_argon2id_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                    minimal ? crypto_pwhash_argon2id_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE);
}

QString HashOfTheSameCost(const QString &storedHash)
{
    static const QRegularExpression cost(QStringLiteral("^\\$argon2id\\$v=\\d+\\$m=(\\d+),t=(\\d+),p=1\\$"));
    const auto m = cost.match(storedHash);
    unsigned long long passes = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    size_t memory = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (m.hasMatch()) {
        const qulonglong kib = m.captured(1).toULongLong();
        const qulonglong t = m.captured(2).toULongLong();
        // Within what libsodium accepts and what a stored hash of ours may cost.
        if (kib * 1024 >= crypto_pwhash_argon2id_MEMLIMIT_MIN && kib * 1024 <= crypto_pwhash_MEMLIMIT_SENSITIVE
            && t >= crypto_pwhash_argon2id_OPSLIMIT_MIN && t <= crypto_pwhash_OPSLIMIT_SENSITIVE) {
            memory = static_cast<size_t>(kib * 1024);
            passes = t;
        }
    }
    static std::mutex mutex;
    static QMap<QPair<qulonglong, qulonglong>, QString> made;
    const QPair<qulonglong, qulonglong> key(passes, memory);
    {
        std::lock_guard lock(mutex);
        if (const auto it = made.constFind(key); it != made.cend())
            return *it;
    }
    const QString hash = hashWith(RandomPassword(24), passes, memory);
    std::lock_guard lock(mutex);
    if (made.size() < 16)
        made.insert(key, hash);
    return hash;
}

bool VerifyPassword(const QString &hash, const QString &password)
{
    ensureSodium();
    if (password.isEmpty() || !hash.startsWith(QLatin1String("$argon2id$")))
        return false;
    const QByteArray stored = hash.toLatin1();
    if (stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    SecretBytes secret(password);
    const HashTurn turn;
    return crypto_pwhash_str_verify(stored.constData(), secret.data(), secret.size()) == 0;
}

QString RandomPassword(int length)
{
    ensureSodium();
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    // Leaves out the literal's NUL: 24 capitals, 25 small letters and 8 digits make 57. I, O, l, 0
    // and 1 are absent, being easy to misread.
    const uint32_t count = sizeof(alphabet) - 1;
    QString out;
    // randombytes_uniform gives an index from 0 to 56 without the bias of a plain modulo. A length
    // of zero or less gives an empty text.
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(alphabet[randombytes_uniform(count)]);
    return out;
}

QString RandomToken()
{
    ensureSodium();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // Two hexadecimal digits per byte make a text of 64 characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());
}

QString TokenDigest(const QString &token)
{
    ensureSodium();
    const QByteArray data = token.toUtf8();
    unsigned char digest[32];
    // The null key of length 0 selects unkeyed hashing, so the same token gives the same digest
    // wherever it is computed.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(data.constData()),
                       static_cast<unsigned long long>(data.size()), nullptr, 0);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex());
}

} // namespace zelto
