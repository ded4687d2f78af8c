#pragma once

#include <cstddef>
#include <mutex>
#include <semaphore>
#include <string>
#include <string_view>

namespace brintle::syncserver {

// argon2id cost of one password hash.
struct HashLimits {
    unsigned long long ops = 0;
    std::size_t memoryBytes = 0;

    // libsodium's interactive limits: about 64 MiB and a tenth of a second per hash.
    [[nodiscard]] static HashLimits interactive();
    // The cheapest hash libsodium allows; only tests use it.
    [[nodiscard]] static HashLimits minimum();
    [[nodiscard]] bool valid() const;
};

// Hashes and checks account passwords. Each hash takes tens of MiB, so at most two run at
// once and other callers wait their turn.
class PasswordHasher
{
public:
    explicit PasswordHasher(HashLimits limits = HashLimits::interactive());

    // The encoded hash (algorithm, limits and salt included); empty when out of memory.
    [[nodiscard]] std::string hash(std::string_view password);
    [[nodiscard]] bool verify(const std::string &encoded, std::string_view password);
    // True when the hash was made with other limits than the current ones.
    [[nodiscard]] bool needsRehash(const std::string &encoded) const;
    // Spends the time of one check without an account, so a sign-in with an unknown
    // e-mail takes as long as one with a wrong password.
    void verifyNothing(std::string_view password);

    [[nodiscard]] const HashLimits &limits() const { return m_limits; }

private:
    HashLimits m_limits;
    std::counting_semaphore<2> m_slots{2};
    std::string m_dummy;
    std::once_flag m_dummyOnce;
};

} // namespace brintle::syncserver
