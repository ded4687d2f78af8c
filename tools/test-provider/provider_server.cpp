/*
 * Runs the HTTP server around the routes: start and stop, faults, request log, in-flight counts
 * and the control addresses under /_. An ordinary GET passes through handle(), which logs it,
 * looks up its fault, lets route() make the answer and hands it to serve(); the server's logger
 * callback then calls finished() to close the log entry. Requests run on pool threads, so faults,
 * pending log ids and in-flight counts each have a mutex of their own. The public ProviderServer
 * methods work on the same state from the caller's thread.
 */
#include "provider_server_impl.h"

#include <csignal>

namespace brintle::testprovider {

// A fault set for the route itself wins over the one for "*". It is returned by value, so the
// request keeps its fault even if the switch changes meanwhile.
Fault ProviderServer::Impl::faultFor(const std::string &route) const
{
    std::lock_guard lock(faultMutex);
    if (auto it = faults.find(route); it != faults.end())
        return it->second;
    if (auto it = faults.find("*"); it != faults.end())
        return it->second;
    return {};
}

void ProviderServer::Impl::handle(const httplib::Request &req, httplib::Response &res)
{
    LoggedRequest entry;
    entry.epochMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    entry.startMs = elapsedMs();
    entry.method = req.method;
    entry.path = req.path;
    if (const auto q = req.target.find('?'); q != std::string::npos)
        entry.query = req.target.substr(q + 1);
    // Kept apart from the log entry, which is moved away below while the name is still needed.
    const std::string routeName = routeOf(req);
    entry.route = routeName;
    // The HTTP library adds these four entries to the headers itself; the client did not send
    // them.
    for (const auto &[k, v] : req.headers)
        if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT")
            entry.headers.emplace_back(k, v);
    Fault fault = faultFor(entry.route);
    if (routeName == "metadata") {
        // One list of the metadata service can fail while the others answer.
        std::lock_guard lock(faultMutex);
        // The key is "metadata" plus the path after "/3", so /3/movie/popular looks up
        // "metadata/movie/popular". A match replaces the fault found for the whole service or for
        // "*".
        if (const auto it = faults.find("metadata" + req.path.substr(2)); it != faults.end())
            fault = it->second;
    }
    const auto id = log.begin(std::move(entry));
    {
        std::lock_guard lock(pendingMutex);
        // The request's address links this call to finished(), which gets the same object from the
        // logger.
        pending[&req] = id;
    }
    // The three faults that answer on the raw socket return before enter(), so these requests are
    // logged but not counted as in flight.
    if (fault.kind == FaultKind::ConnectionReset) {
        resetConnection(req, res);
        return;
    }
    if (fault.kind == FaultKind::NotHttp) {
        rawAnswer(req, res, "SSH-2.0-OpenSSH_9.2\r\n\r\n");
        return;
    }
    if (fault.kind == FaultKind::BadChunks) {
        // The first chunk is sound; "ZZ" then stands where a hexadecimal chunk size is due, so the
        // error shows up in the middle of the body.
        rawAnswer(req, res,
                  "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "2\r\n[1\r\nZZ\r\n,2]\r\n0\r\n\r\n");
        return;
    }
    // Counted before the delays below, so slow and held requests show up in /_inflight while they
    // wait.
    enter(routeName);
    if (fault.kind == FaultKind::SlowFirstByte)
        sleepFor(std::chrono::milliseconds(fault.millis));
    if (fault.kind == FaultKind::Hold)
        hold(routeName, connectionFd(req));
    // route() runs after the wait, so a held answer reflects the time of its release. faulty() may
    // alter the reply before serve() delivers it.
    serve(req, res, faulty(fault, route(req)), fault);
    leave(routeName);
    // A body given whole is written as soon as this returns.
    if (!res.content_provider_)
        endingNow(req, res.status);
}

void ProviderServer::Impl::enter(const std::string &route)
{
    std::lock_guard lock(inFlightMutex);
    InFlight &count = inFlight[route];
    // `now` is raised first and the new value compared, so the request being added counts towards
    // the peak.
    count.peak = std::max(count.peak, ++count.now);
}

void ProviderServer::Impl::leave(const std::string &route)
{
    std::lock_guard lock(inFlightMutex);
    --inFlight[route].now;
}

// Leaves the pending entry in place for finished() to remove. Closing the log here lets a client
// that has just read its answer find the request already ended.
void ProviderServer::Impl::endingNow(const httplib::Request &req, int status)
{
    std::int64_t id = 0;
    {
        std::lock_guard lock(pendingMutex);
        const auto it = pending.find(&req);
        if (it == pending.end())
            return;
        id = it->second;
    }
    log.finish(id, status, elapsedMs());
}

void ProviderServer::Impl::finished(const httplib::Request &req, const httplib::Response &res)
{
    std::int64_t id = 0;
    {
        std::lock_guard lock(pendingMutex);
        const auto it = pending.find(&req);
        // Control requests such as /_log do not pass through handle(), so they have no entry and
        // are skipped here.
        if (it == pending.end())
            return;
        id = it->second;
        pending.erase(it);
    }
    log.finish(id, res.status, elapsedMs());
}

void ProviderServer::Impl::setUp()
{
    // A connection occupies a pool thread while it is served, stalled and held ones included; a
    // small pool could leave none for other requests. The library takes ownership of the pool.
    svr.new_task_queue = [] { return new httplib::ThreadPool(64); };
    // Idle kept-alive connections give their thread back after a second.
    svr.set_keep_alive_timeout(1);
    svr.Get("/_log", [this](const httplib::Request &, httplib::Response &res) {
        res.set_content(log.toJsonLines(), "application/x-ndjson");
    });
    svr.Delete("/_log", [this](const httplib::Request &, httplib::Response &res) {
        log.clear();
        res.status = 204;
    });
    // POST /_fault?route=R&kind=K switches a fault on (kind "none" switches it off);
    // DELETE /_fault clears every fault.
    svr.Post("/_fault", [this](const httplib::Request &req, httplib::Response &res) {
        // Joined into the "route=kind" form that parseFaultSwitch() reads, so both parts are
        // checked in one place.
        const auto parsed = parseFaultSwitch(req.get_param_value("route") + "=" + req.get_param_value("kind"));
        if (!parsed) {
            res.status = 400;
            res.set_content("unknown route or fault kind\n", "text/plain");
            return;
        }
        setFault(parsed->first, parsed->second);
        res.status = 204;
    });
    // GET /_inflight?route=R: {"now": N, "peak": M} for the route's requests.
    svr.Get("/_inflight", [this](const httplib::Request &req, httplib::Response &res) {
        // Copied under the lock and formatted after it; an unknown route reports zeros.
        InFlight count;
        {
            std::lock_guard lock(inFlightMutex);
            if (const auto it = inFlight.find(req.get_param_value("route")); it != inFlight.end())
                count = it->second;
        }
        res.set_content("{\"now\":" + std::to_string(count.now) + ",\"peak\":" + std::to_string(count.peak) + "}\n",
                        "application/json");
    });
    svr.Delete("/_inflight", [this](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(inFlightMutex);
        for (auto &[route, count] : inFlight)
            count.peak = count.now;
        res.status = 204;
    });
    svr.Delete("/_fault", [this](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(faultMutex);
        faults.clear();
        res.status = 204;
    });
    // Handlers are tried in the order they were added, so this catch-all has to come after the
    // control addresses.
    svr.Get(".*", [this](const httplib::Request &req, httplib::Response &res) { handle(req, res); });
    svr.set_logger([this](const httplib::Request &req, const httplib::Response &res) { finished(req, res); });
}

void ProviderServer::Impl::setFault(const std::string &route, const Fault &fault)
{
    std::lock_guard lock(faultMutex);
    // Removing the entry, not storing None, lets a fault set for "*" apply to the route again.
    if (fault.kind == FaultKind::None)
        faults.erase(route);
    else
        faults[route] = fault;
}

ProviderServer::ProviderServer(ServerOptions options) : d(std::make_unique<Impl>(std::move(options)))
{
    d->setUp();
}

ProviderServer::~ProviderServer()
{
    // The serving thread uses Impl, so it must have ended before `d` is destroyed.
    stop();
}

bool ProviderServer::start()
{
    // A second start() without stop() leaves the running server as it is.
    if (d->thread.joinable())
        return true;
    // A client that hangs up must not kill the process through SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // Port 0 asks the system for a free port, and the number it gives becomes the result; a fixed
    // port is its own result, or -1 when binding fails.
    const int bound = d->opt.port == 0 ? d->svr.bind_to_any_port(d->opt.host)
                                       : (d->svr.bind_to_port(d->opt.host, d->opt.port) ? d->opt.port : -1);
    if (bound <= 0)
        return false;
    // Set before the thread starts, because requests read the port through links() and count time
    // from `started`.
    d->port = bound;
    d->started = Clock::now();
    d->stopping = false;
    d->thread = std::thread([this] { d->svr.listen_after_bind(); });
    // stop() only reaches a server that is already running.
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (!d->svr.is_running() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return d->svr.is_running();
}

void ProviderServer::stop()
{
    if (!d->thread.joinable())
        return;
    // Raised first so that stalled and held answers can end; the join below would otherwise wait
    // for them up to the stall limit.
    d->stopping = true;
    d->svr.stop();
    d->thread.join();
}

int ProviderServer::port() const
{
    return d->port;
}

std::string ProviderServer::baseUrl() const
{
    return d->links().base;
}

const std::string &ProviderServer::user() const
{
    return d->opt.user;
}

const std::string &ProviderServer::pass() const
{
    return d->opt.pass;
}

Links ProviderServer::links() const
{
    return d->links();
}

const GeneratedCatalog &ProviderServer::catalog() const
{
    return d->catalog;
}

bool ProviderServer::hasMedia() const
{
    return d->media.ok();
}

void ProviderServer::setFault(const std::string &route, Fault fault)
{
    d->setFault(route, fault);
}

void ProviderServer::clearFaults()
{
    // Also drops the faults given in the options, which were copied into this map.
    std::lock_guard lock(d->faultMutex);
    d->faults.clear();
}

std::vector<LoggedRequest> ProviderServer::requests() const
{
    return d->log.snapshot();
}

void ProviderServer::clearRequests()
{
    d->log.clear();
}

InFlight ProviderServer::inFlight(const std::string &route) const
{
    std::lock_guard lock(d->inFlightMutex);
    const auto it = d->inFlight.find(route);
    return it == d->inFlight.end() ? InFlight{} : it->second;
}

void ProviderServer::resetInFlight()
{
    std::lock_guard lock(d->inFlightMutex);
    // Requests still running stay counted, so the peak drops to their number and not to zero.
    for (auto &[route, count] : d->inFlight)
        count.peak = count.now;
}

} // namespace brintle::testprovider
