/*
 * Makes and checks argon2id password strings through libsodium, letting two computations run at a
 * time. Both hash and verify hold a Slot for their whole run, and verifyNothing goes through them
 * one after the other. It takes no slot itself, since holding one while waiting for another could
 * block for good.
 */
#include "password_hasher.h"

#include <sodium.h>

#include <stdexcept>

namespace brintle::syncserver {

namespace {

// Releases a hashing slot however the hash ends.
class Slot
{
public:
    explicit Slot(std::counting_semaphore<2> &slots) : m_slots(slots) { m_slots.acquire(); }
    ~Slot() { m_slots.release(); }
    Slot(const Slot &) = delete;
    Slot &operator=(const Slot &) = delete;

private:
    std::counting_semaphore<2> &m_slots;
};

} // namespace

HashLimits HashLimits::interactive()
{
    return {crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE, crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE};
}

HashLimits HashLimits::minimum()
{
    return {crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};
}

bool HashLimits::valid() const
{
    return ops >= crypto_pwhash_argon2id_OPSLIMIT_MIN && ops <= crypto_pwhash_argon2id_OPSLIMIT_MAX
        && memoryBytes >= crypto_pwhash_argon2id_MEMLIMIT_MIN && memoryBytes <= crypto_pwhash_argon2id_MEMLIMIT_MAX;
}

PasswordHasher::PasswordHasher(HashLimits limits) : m_limits(limits)
{
    // A negative result is the only failure: libsodium returns 1 when it was already initialised,
    // so several hashers may exist.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not start");
    if (!m_limits.valid())
        throw std::invalid_argument("password hash limits out of range");
}

std::string PasswordHasher::hash(std::string_view password)
{
    // The size includes the closing zero byte, which lets the buffer convert to a string on
    // return.
    char out[crypto_pwhash_argon2id_STRBYTES];
    Slot slot(m_slots);
    if (crypto_pwhash_argon2id_str(out, password.data(), password.size(), m_limits.ops, m_limits.memoryBytes) != 0)
        return {};
    return out;
}

bool PasswordHasher::verify(const std::string &encoded, std::string_view password)
{
    Slot slot(m_slots);
    return crypto_pwhash_argon2id_str_verify(encoded.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::needsRehash(const std::string &encoded) const
{
    // Also true for a string libsodium cannot parse, as it then returns -1.
    return crypto_pwhash_argon2id_str_needs_rehash(encoded.c_str(), m_limits.ops, m_limits.memoryBytes) != 0;
}

void PasswordHasher::verifyNothing(std::string_view password)
{
    // Concurrent first callers wait here for one shared dummy. It is made with m_limits, so
    // checking it costs the same as checking a hash made with the current limits.
    std::call_once(m_dummyOnce, [this] {
        unsigned char random[16];
        randombytes_buf(random, sizeof random);
        m_dummy = hash(std::string_view(reinterpret_cast<const char *>(random), sizeof random));
    });
    if (!m_dummy.empty())
        (void)verify(m_dummy, password);
}

} // namespace brintle::syncserver
