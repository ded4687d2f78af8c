#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace brintle {

// Secrets kept by the system keychain. Every operation answers asynchronously; a write may be
// issued without awaiting it. Secrets are never kept anywhere else when the keychain is missing.
class SecureKeyStore
{
public:
    static constexpr const char *kKind = "secure_key_store";
    virtual ~SecureKeyStore() = default;

    // Absent when no entry exists or the keychain cannot be reached.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // True once the keychain holds the value.
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    // True when no entry is left under the key.
    virtual QCoro::Task<bool> remove(QString key) = 0;

    // False once an access found no keychain; from then on every operation answers at once.
    [[nodiscard]] virtual bool isAvailable() const = 0;
};

} // namespace brintle
