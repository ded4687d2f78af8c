#pragma once

// Name lookups answered from a table instead of the machine's DNS, in the shape the
// system resolver gives them.

#include "services/net/http_client.h"

#include <QMap>
#include <QStringList>

#include <sys/socket.h>

namespace brintle::test {

struct FakeDns {
    QMap<QString, QStringList> ipv4;
    QMap<QString, QStringList> ipv6;

    [[nodiscard]] HostResolver resolver() const
    {
        return [ipv4 = ipv4, ipv6 = ipv6](const QString &host, int family) {
            if (!ipv4.contains(host) && !ipv6.contains(host))
                return HostLookup{{}, QStringLiteral("Name or service not known")};
            QStringList found;
            if (family == AF_INET6 || family == AF_UNSPEC)
                found << ipv6.value(host);
            if (family == AF_INET || family == AF_UNSPEC)
                found << ipv4.value(host);
            if (found.isEmpty())
                return HostLookup{{}, QStringLiteral("No address associated with hostname")};
            return HostLookup{found, {}};
        };
    }
};

} // namespace brintle::test
