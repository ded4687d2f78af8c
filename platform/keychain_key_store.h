#pragma once

#include "engine/plugins/secure_key_store.h"

#include <QObject>

#include <chrono>

namespace brintle {

class PluginRegistrar;

// Secrets in the desktop keychain (the Secret Service) through QtKeychain. When the first access
// finds no keychain, or gets no answer within the give-up time, the store marks itself unavailable
// and answers every later call at once, so a start-up with many sources never waits on it.
class KeychainKeyStore final : public QObject, public SecureKeyStore
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kGiveUpAfter{5000};

    explicit KeychainKeyStore(QString service = QStringLiteral("brintle"),
                              std::chrono::milliseconds giveUpAfter = kGiveUpAfter, QObject *parent = nullptr);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
    [[nodiscard]] bool isAvailable() const override { return m_available; }

Q_SIGNALS:
    void availabilityLost();

private:
    struct Outcome;
    enum class Op { read, write, remove };
    QCoro::Task<Outcome> run(Op op, QString key, QString value);

    QString m_service;
    std::chrono::milliseconds m_giveUpAfter;
    bool m_available = true;
};

void registerSecureKeyStore(PluginRegistrar *registrar);

} // namespace brintle
