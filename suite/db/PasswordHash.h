#pragma once
// Password hashes of the suite's users: argon2id through libsodium, in its self-describing text form
// ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"). A password is never kept or logged in clear.
// Each hash takes its cost's memory (64 MiB at the Interactive cost): a few are worked out at once,
// the others wait their turn.

#include <QString>

namespace zelto {

//! How much work a hash costs: Interactive for real users; Minimal only for throw-away test and
//! benchmark databases, where hundreds of hashes would otherwise take minutes.
enum class HashCost { Interactive, Minimal };

//! A new argon2id hash of the password (random salt). Fails with EOutOfResources when the memory for
//! the hash cannot be had.
QString HashPassword(const QString &password, HashCost cost = HashCost::Interactive);

//! Whether the password matches the hash. Only argon2id hashes are accepted: any other text, an empty
//! hash or an empty password gives false.
bool VerifyPassword(const QString &hash, const QString &password);

//! A hash of a password nobody knows, of the same cost (memory and passes) as `storedHash`: what an
//! unknown user's password is checked against, so that it takes as long as a known user's. Made once
//! per cost. A text that is not an argon2id hash gets one of the Interactive cost.
QString HashOfTheSameCost(const QString &storedHash);

//! A random password of the given length from letters and digits (for demo users nobody named).
QString RandomPassword(int length = 14);

//! A random token of 32 bytes in hexadecimal (session texts).
QString RandomToken();
//! The hexadecimal BLAKE2b-256 digest of a text (how session texts are stored).
QString TokenDigest(const QString &token);

} // namespace zelto
