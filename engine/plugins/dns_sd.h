#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>

namespace brintle {

// One service announced on the local network, resolved to an address.
struct DnsSdService {
    QString name; // the instance name, the service's identity
    QString host; // the resolved address
    int port = 0;
    QHash<QString, QString> txt; // the TXT record's keys and values
};

// Searches the local network for announced services (multicast DNS service discovery).
class DnsSd
{
public:
    static constexpr const char *kKind = "dns_sd";
    virtual ~DnsSd() = default;

    // Looks for services of `type` (such as "_googlecast._tcp") for `duration` and answers every
    // one resolved in that time; a service seen on several interfaces may come more than once.
    // Throws std::runtime_error with a plain sentence when the search cannot run.
    virtual QCoro::Task<QList<DnsSdService>> browse(QString type, std::chrono::milliseconds duration) = 0;
};

} // namespace brintle
