/*
 * Finds network services of one type through Avahi within a given time and returns them with
 * address, port and text entries. browse starts a search, suspends while Avahi's thread collects
 * results, then stops that thread and takes the list. Inside the search, each newly browsed
 * service gets its own resolver, and only a successful resolve adds to the list. Client and
 * browser failures are kept as text and thrown once the thread has stopped.
 */
#include "avahi_dns_sd.h"

#include "engine/plugin_registry.h"
#include "engine/ui_engine.h"

#include <QCoro/QCoroTimer>
#include <QSet>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace brintle {

namespace {

QString plainFailure(int code)
{
    if (code == AVAHI_ERR_NO_DAEMON)
        return QStringLiteral("the network's device search service (Avahi) is not running");
    return QStringLiteral("the network's device search failed (") + QString::fromUtf8(avahi_strerror(code))
        + QLatin1Char(')');
}

// One search. Avahi calls back on its own thread, always holding the poll's lock; the owner
// reads the answers only after that thread stopped.
class Search
{
public:
    Search() = default;
    Search(const Search &) = delete;
    Search &operator=(const Search &) = delete;

    // start can throw halfway, so each handle is tested before it is freed. The thread stops first
    // because its callbacks use this object, and the poll goes last because the client's watches
    // belong to it.
    ~Search()
    {
        if (m_poll)
            avahi_threaded_poll_stop(m_poll);
        // Freeing the client frees its browsers and resolvers too.
        if (m_client)
            avahi_client_free(m_client);
        if (m_poll)
            avahi_threaded_poll_free(m_poll);
    }

    void start(const QString &type)
    {
        m_poll = avahi_threaded_poll_new();
        if (!m_poll)
            throw std::runtime_error("the network's device search could not start");
        int code = 0;
        // The client and the browser are set up before the thread starts, so the poll's lock is
        // not needed here.
        m_client =
            avahi_client_new(avahi_threaded_poll_get(m_poll), AvahiClientFlags(0), &Search::onClient, this, &code);
        if (!m_client)
            throw std::runtime_error(plainFailure(code).toStdString());
        m_browser = avahi_service_browser_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.toUtf8().constData(),
                                              nullptr, AvahiLookupFlags(0), &Search::onBrowse, this);
        if (!m_browser)
            throw std::runtime_error(plainFailure(avahi_client_errno(m_client)).toStdString());
        if (avahi_threaded_poll_start(m_poll) < 0)
            throw std::runtime_error("the network's device search could not start");
    }

    // Stops Avahi's thread and answers what was found.
    QList<DnsSdService> finish()
    {
        // Waiting for the thread to end is what lets m_failure and m_found be read without a lock.
        // A recorded failure wins over services already found, which are then not returned.
        avahi_threaded_poll_stop(m_poll);
        if (!m_failure.isEmpty())
            throw std::runtime_error(m_failure.toStdString());
        return m_found;
    }

private:
    // Avahi can call this before avahi_client_new has returned, while m_client is still null, so
    // the error is read from the client passed in.
    static void onClient(AvahiClient *client, AvahiClientState state, void *data)
    {
        auto *self = static_cast<Search *>(data);
        if (state == AVAHI_CLIENT_FAILURE && self->m_failure.isEmpty())
            self->m_failure = plainFailure(avahi_client_errno(client));
    }

    static void onBrowse(AvahiServiceBrowser *browser, AvahiIfIndex interface, AvahiProtocol protocol,
                         AvahiBrowserEvent event, const char *name, const char *type, const char *domain,
                         AvahiLookupResultFlags, void *data)
    {
        auto *self = static_cast<Search *>(data);
        if (event == AVAHI_BROWSER_FAILURE) {
            self->m_failure = plainFailure(avahi_client_errno(avahi_service_browser_get_client(browser)));
            return;
        }
        if (event == AVAHI_BROWSER_REMOVE) {
            const QString gone = QString::fromUtf8(name);
            self->m_found.removeIf([&gone](const DnsSdService &service) { return service.name == gone; });
            return;
        }
        if (event != AVAHI_BROWSER_NEW)
            return;
        // Receivers answer on IPv4; the resolver asks for that address.
        avahi_service_resolver_new(self->m_client, interface, protocol, name, type, domain, AVAHI_PROTO_INET,
                                   AvahiLookupFlags(0), &Search::onResolve, self);
    }

    static void onResolve(AvahiServiceResolver *resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                          const char *name, const char *, const char *, const char *, const AvahiAddress *address,
                          uint16_t port, AvahiStringList *txt, AvahiLookupResultFlags, void *data)
    {
        auto *self = static_cast<Search *>(data);
        if (event == AVAHI_RESOLVER_FOUND && address) {
            std::array<char, AVAHI_ADDRESS_STR_MAX> text{};
            avahi_address_snprint(text.data(), text.size(), address);
            DnsSdService service{QString::fromUtf8(name), QString::fromLatin1(text.data()), port, {}};
            for (AvahiStringList *entry = txt; entry; entry = avahi_string_list_get_next(entry)) {
                char *key = nullptr;
                char *value = nullptr;
                size_t size = 0;
                // An entry "path=/tv" is stored as path with "/tv"; a bare "path" has no value and
                // is stored with a null string. The size is passed because a value may contain
                // zero bytes.
                if (avahi_string_list_get_pair(entry, &key, &value, &size) == 0) {
                    service.txt.insert(QString::fromUtf8(key),
                                       value ? QString::fromUtf8(value, static_cast<qsizetype>(size)) : QString());
                    avahi_free(key);
                    avahi_free(value);
                }
            }
            self->m_found.append(std::move(service));
        }
        // The resolver is freed after its first answer, found or not, so each one adds at most one
        // entry and a failed one adds nothing.
        avahi_service_resolver_free(resolver);
    }

    AvahiThreadedPoll *m_poll = nullptr;
    AvahiClient *m_client = nullptr;
    AvahiServiceBrowser *m_browser = nullptr;
    QList<DnsSdService> m_found;
    QString m_failure;
};

} // namespace

QCoro::Task<QList<DnsSdService>> AvahiDnsSd::browse(QString type, std::chrono::milliseconds duration)
{
    // If the coroutine is destroyed during the wait, this owner's destructor still stops the
    // thread.
    auto search = std::make_unique<Search>();
    search->start(type);
    co_await QCoro::sleepFor(duration);
    QList<DnsSdService> found = search->finish();
    co_return found;
}

void registerDnsSd(PluginRegistrar *registrar)
{
    registrar->provide<DnsSd>(std::make_shared<AvahiDnsSd>());
}

} // namespace brintle
