#pragma once

#include "engine/plugins/secure_key_store.h"

#include <QCoroTimer>
#include <QMap>

#include <chrono>

namespace brintle::test {

// An in-memory keychain for unit tests of the state objects. `available` false plays a desktop
// without a keychain: reads answer none, writes and removals fail, nothing is kept. A `delay`
// makes every answer come later, as the system keychain's do over D-Bus.
class FakeSecureKeyStore final : public SecureKeyStore
{
public:
    QMap<QString, QString> entries;
    bool available = true;
    std::chrono::milliseconds delay{0};

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        if (!available || !entries.contains(key))
            co_return std::nullopt;
        co_return entries.value(key);
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        if (!available)
            co_return false;
        entries.insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        if (!available)
            co_return false;
        entries.remove(key);
        co_return true;
    }
    [[nodiscard]] bool isAvailable() const override { return available; }
};

} // namespace brintle::test
