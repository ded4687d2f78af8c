#pragma once

// Shared by the server's source files: the server state and what one answer is made of.

#include "provider_server.h"

#include <httplib.h>

#include <atomic>
#include <charconv>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace brintle::testprovider {

using Clock = std::chrono::steady_clock;
using Bytes = std::shared_ptr<const std::string>;

constexpr std::size_t kChunk = std::size_t{64} * 1024;
constexpr std::string_view kJson = "application/json";
constexpr std::string_view kHls = "application/vnd.apple.mpegurl";
constexpr std::string_view kTs = "video/mp2t";

struct Reply {
    int status = 200;
    std::string type = "text/plain; charset=utf-8";
    Bytes body;
    bool playerApi = false;
    std::string location; // a redirect's target
    bool whole = false;   // status 200 with the whole body, whatever range was asked for
};

inline Bytes bytesOf(std::string text)
{
    return std::make_shared<const std::string>(std::move(text));
}

inline Reply reply(int status, std::string body, std::string_view type = "text/plain; charset=utf-8")
{
    return Reply{status, std::string(type), bytesOf(std::move(body)), false};
}

inline Reply notFound()
{
    return reply(404, "Not Found");
}

inline std::optional<std::int64_t> number(std::string_view text)
{
    std::int64_t v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size())
        return std::nullopt;
    return v;
}

// The server's socket of a request, or -1.
int connectionFd(const httplib::Request &req);

struct ProviderServer::Impl {
    explicit Impl(ServerOptions o)
        : opt(std::move(o)), catalog(generateCatalog(opt.catalog)), media(opt.mediaFolder), faults(opt.faults)
    {}

    [[nodiscard]] Links links() const
    {
        return Links{"http://" + opt.host + ":" + std::to_string(port), opt.user, opt.pass};
    }

    double elapsedMs() const { return std::chrono::duration<double, std::milli>(Clock::now() - started).count(); }

    ServerOptions opt;
    GeneratedCatalog catalog;
    MediaLibrary media;
    httplib::Server svr;
    std::thread thread;
    std::atomic<bool> stopping{false};
    int port = 0;
    Clock::time_point started = Clock::now();
    RequestLog log;

    mutable std::mutex faultMutex;
    std::map<std::string, Fault> faults;

    std::mutex pendingMutex;
    std::unordered_map<const httplib::Request *, std::int64_t> pending;

    mutable std::mutex inFlightMutex;
    std::map<std::string, InFlight> inFlight;

    struct CacheEntry {
        std::once_flag once;
        Bytes bytes;
    };
    std::mutex cacheMutex;
    std::map<std::string, std::shared_ptr<CacheEntry>> cache;

    // Answers (provider_routes.cpp)
    // Bodies that are costly to make are made once, on first use, without holding up
    // requests for other bodies.
    Bytes cached(const std::string &key, const std::function<std::string()> &make);
    bool authorised(const std::string &user, const std::string &pass) const;
    std::string routeOf(const httplib::Request &req) const;
    std::string signInJson() const;
    Reply playerApi(const httplib::Request &req);
    Bytes guide();
    Reply liveStream(const std::string &ext);
    Reply clip(const std::string &ext);
    bool episodeExists(std::int64_t id) const;
    Reply route(const httplib::Request &req);

    // Faults (fault_delivery.cpp)
    void sleepFor(std::chrono::milliseconds span) const;
    // Holds the answer until the client hangs up, the server stops or the stall limit passes.
    void stall(int fd) const;
    // Holds the answer while the route's fault is Hold, within the same limits as stall.
    void hold(const std::string &route, int fd) const;
    Bytes gzipBomb(std::int64_t inflated);
    void serveBody(const httplib::Request &req, httplib::Response &res, const Reply &r);
    void serve(const httplib::Request &req, httplib::Response &res, const Reply &r, const Fault &fault);
    Reply faulty(const Fault &fault, Reply r) const;
    // A TCP reset instead of an answer.
    void resetConnection(const httplib::Request &req, httplib::Response &res);
    // Writes `bytes` on the socket as the whole answer and closes the sending side.
    void rawAnswer(const httplib::Request &req, httplib::Response &res, std::string_view bytes);

    // Requests and controls (provider_server.cpp)
    Fault faultFor(const std::string &route) const;
    void handle(const httplib::Request &req, httplib::Response &res);
    void finished(const httplib::Request &req, const httplib::Response &res);
    void enter(const std::string &route);
    void leave(const std::string &route);
    // Logs the end of the request now, before its last bytes are written.
    void endingNow(const httplib::Request &req, int status);
    void setUp();
    void setFault(const std::string &route, const Fault &fault);
};

} // namespace brintle::testprovider
