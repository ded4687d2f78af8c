#pragma once

#include "catalog_generator.h"
#include "faults.h"
#include "media_library.h"
#include "request_log.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A made-up stream provider on 127.0.0.1: the player API, get.php playlists, XMLTV guides,
// the free-playlist index and real media, with faults that can be switched on per route and
// a log of every request. Tests run it in-process or as the test-provider program.
namespace brintle::testprovider {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0; // 0: any free port
    CatalogSpec catalog;
    std::string user = "demo";
    std::string pass = "demo-pass";
    std::string mediaFolder = MediaLibrary::defaultFolder();
    int guideDays = 3;                            // starting the day before today, so the guide covers now
    int guideChannels = 2000;                     // at most this many channels in the guide
    std::int64_t clockOffset = 0;                 // seconds the provider's own clock runs ahead of UTC
    std::int64_t daysLeft = 30;                   // until the account expires, as the sign-in tells it
    std::string guide;                            // served in place of the made-up guide when not empty
    std::chrono::milliseconds stallLimit{120000}; // a stalled answer gives up after this
    std::map<std::string, Fault> faults;          // route name -> fault
};

// Requests of one route being answered now, and the most there were at once since the last reset.
struct InFlight {
    int now = 0;
    int peak = 0;
};

class ProviderServer
{
public:
    explicit ProviderServer(ServerOptions options = {});
    ~ProviderServer();
    ProviderServer(const ProviderServer &) = delete;
    ProviderServer &operator=(const ProviderServer &) = delete;

    // Binds and serves on threads of its own; false when the address cannot be bound.
    bool start();
    // Ends stalled answers, closes the socket and waits for the threads.
    void stop();

    [[nodiscard]] int port() const;
    [[nodiscard]] std::string baseUrl() const;
    [[nodiscard]] const std::string &user() const;
    [[nodiscard]] const std::string &pass() const;
    [[nodiscard]] Links links() const;
    [[nodiscard]] const GeneratedCatalog &catalog() const;
    [[nodiscard]] bool hasMedia() const;

    // A fault of kind None clears the route.
    void setFault(const std::string &route, Fault fault);
    void clearFaults();

    [[nodiscard]] std::vector<LoggedRequest> requests() const;
    void clearRequests();

    [[nodiscard]] InFlight inFlight(const std::string &route) const;
    // Peaks start again from the requests in flight now.
    void resetInFlight();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace brintle::testprovider
