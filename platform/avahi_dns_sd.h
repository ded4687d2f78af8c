#pragma once

#include "engine/plugins/dns_sd.h"

namespace brintle {

class PluginRegistrar;

// The network search over the Avahi daemon (libavahi-client, on the system bus). Each search
// runs Avahi's own event loop on a thread of its own for the search's length, then stops it;
// the answers come back on the caller's thread.
class AvahiDnsSd final : public DnsSd
{
public:
    QCoro::Task<QList<DnsSdService>> browse(QString type, std::chrono::milliseconds duration) override;
};

void registerDnsSd(PluginRegistrar *registrar);

} // namespace brintle
