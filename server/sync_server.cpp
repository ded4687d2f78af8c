/*
 * Turns HTTP requests into calls on a SyncStore and runs the server that takes them. start()
 * builds a plain or TLS server, lets setUp() register the handlers, binds, and then listens on a
 * thread that stop() joins. A request passes the pre-routing check, then dispatch() names its
 * route from the path, checks the method and calls the matching handler. Handlers use
 * authenticate() to find the caller and readObject() to get a JSON body; both write the error
 * answer themselves when they return nothing. Worker threads share the options, the store and the
 * log, so what they touch must bear concurrent use.
 */
#include "sync_server.h"

#include "sync_server_impl.h"
#include "tokens.h"

#include <openssl/ssl.h>
#include <sodium.h>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace brintle::syncserver {

namespace {

constexpr std::string_view apiPrefix = "/api";
// Longer than any call's path after the base path: "/api/data/" and a key of 512 bytes.
constexpr std::size_t maxPathBytes = 1024;

// Gives the port in host byte order, as the request's own port fields hold it. An address of
// another family, such as a Unix socket, gives -1, which equals no real port.
int portOf(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return -1;
}

// The socket a request came on: the library does not hand it to handlers.
int connectionFd(const httplib::Request &req)
{
    // With TLS the session knows its descriptor. Without it, the process's open descriptors are
    // searched for the socket whose local and remote ports are those of the request; -1 means none
    // was found.
    if (req.ssl)
        return SSL_get_fd(req.ssl);
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (const dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers.
        if (end == entry->d_name || *end)
            continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t size = sizeof local;
        // Fails for files and pipes, which are passed over. The size is both input and output, so
        // it is set again before the next call.
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr *>(&local), &size) != 0
            || portOf(local) != req.local_port)
            continue;
        size = sizeof peer;
        // The listening socket has the same local port but no peer, so this call fails for it and
        // the search goes on.
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr *>(&peer), &size) == 0
            && portOf(peer) == req.remote_port) {
            found = static_cast<int>(fd);
            break;
        }
    }
    closedir(dir);
    return found;
}

// UTC time for a log line. gmtime_r fills a local struct because several worker threads may log at
// once; the result takes 20 characters and its end mark, so 32 bytes are enough.
std::string timestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Names the call for the log without repeating the path, so a data key shows up as the fixed text
// "{key}". A new Route needs a case here and in allowedMethod().
std::string_view routeLabel(Route route)
{
    switch (route) {
    case Route::health:
        return "/api/health";
    case Route::registerAccount:
        return "/api/register";
    case Route::login:
        return "/api/login";
    case Route::logout:
        return "/api/logout";
    case Route::password:
        return "/api/password";
    case Route::account:
        return "/api/account";
    case Route::data:
        return "/api/data";
    case Route::dataKey:
        return "/api/data/{key}";
    case Route::unknown:
        break;
    }
    return "(unknown path)";
}

// The one method a route takes, also sent as the Allow header of a 405 answer. HEAD is not listed:
// dispatch() lets it through wherever this says GET.
std::string_view allowedMethod(Route route)
{
    switch (route) {
    case Route::health:
    case Route::data:
        return "GET";
    case Route::registerAccount:
    case Route::login:
    case Route::logout:
    case Route::password:
        return "POST";
    case Route::account:
        return "DELETE";
    case Route::dataKey:
        return "PUT";
    case Route::unknown:
        break;
    }
    return "";
}

// A chunked body has no Content-Length, so Transfer-Encoding alone counts as a body.
// "Content-Length: 0" announces none.
bool hasBody(const httplib::Request &req)
{
    return req.has_header("Transfer-Encoding")
        || (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
}

} // namespace

void sendJson(httplib::Response &res, int status, const nlohmann::json &body)
{
    res.status = status;
    // With the replace handler, bytes that are not valid UTF-8 become the replacement character.
    // The default handler would throw here, and the answer would be lost.
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

void sendError(httplib::Response &res, int status, const std::string &sentence)
{
    sendJson(res, status, nlohmann::json{{"error", sentence}});
}

// Ends the reading side of the connection after a refused body, so neither the rest of
// that body nor anything after it is read; the answer still goes out.
void refuseRest(const httplib::Request &req, httplib::Response &res)
{
    // Without a descriptor the shutdown is skipped and the header alone announces the end of the
    // connection.
    if (const int fd = connectionFd(req); fd >= 0)
        ::shutdown(fd, SHUT_RD);
    res.set_header("Connection", "close");
}

// Members are initialised in the order they are declared, so opt must stay ahead of hasher and
// throttle, which read from it and not from the moved-from parameter. The store is held by
// reference and must outlive this object.
SyncServer::Impl::Impl(ServerOptions options, SyncStore &store)
    : opt(std::move(options)), store(store), hasher(opt.hashLimits), throttle(opt.throttle, opt.clock)
{}

// A log callback from the options is called without a lock, so it must accept calls from several
// worker threads at once. Lines to stderr go through one mutex shared by all servers in the
// process, which keeps them whole.
void SyncServer::Impl::log(const std::string &line) const
{
    if (opt.log) {
        opt.log(line);
        return;
    }
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// Strips the base path and "/api", then compares the rest. With the base path "/sync",
// "/sync/api/data/a/b" leaves "/data/a/b", which gives dataKey and the key "a/b". The key is set
// for dataKey alone and may be empty, as for "/api/data/". A base path ending in a slash would
// match nothing, since the rest must start with "/api".
Route SyncServer::Impl::routeOf(const std::string &path, std::string &key) const
{
    std::string_view rest = path;
    if (!opt.basePath.empty()) {
        if (!rest.starts_with(opt.basePath))
            return Route::unknown;
        rest.remove_prefix(opt.basePath.size());
    }
    if (!rest.starts_with(apiPrefix))
        return Route::unknown;
    rest.remove_prefix(apiPrefix.size());
    if (rest == "/health")
        return Route::health;
    if (rest == "/register")
        return Route::registerAccount;
    if (rest == "/login")
        return Route::login;
    if (rest == "/logout")
        return Route::logout;
    if (rest == "/password")
        return Route::password;
    if (rest == "/account")
        return Route::account;
    if (rest == "/data")
        return Route::data;
    if (rest.starts_with("/data/")) {
        // The library has already decoded %XX, so "favorites%3Ap1" arrives as "favorites:p1".
        key = std::string(rest.substr(6));
        return Route::dataKey;
    }
    return Route::unknown;
}

void SyncServer::Impl::dispatch(const httplib::Request &req, httplib::Response &res,
                                const httplib::ContentReader *reader)
{
    // A request without a body still goes through the readers, which then read nothing.
    static const httplib::ContentReader noBody(
        [](const httplib::ContentReceiver &) { return true; },
        [](const httplib::MultipartContentHeader &, const httplib::ContentReceiver &) { return true; });
    // The reader is null when the request came through a handler registered without one.
    const httplib::ContentReader &body = reader ? *reader : noBody;

    // The base path's length is added because the limit covers what follows it: with "/sync", 1029
    // bytes pass and 1030 are refused. As in the two refusals below, the body is dealt with before
    // the answer is written, since bytes left on a kept connection would be taken for the next
    // request.
    if (req.path.size() > opt.basePath.size() + maxPathBytes) {
        discardBody(req, res, body);
        sendError(res, 414, "The address is longer than any call of this server.");
        return;
    }
    std::string key;
    const Route route = routeOf(req.path, key);
    if (route == Route::unknown) {
        discardBody(req, res, body);
        sendError(res, 404, "There is no such call on this server.");
        return;
    }
    // HEAD is accepted on the GET routes; the library answers it with the headers and no body.
    if (req.method != allowedMethod(route) && !(req.method == "HEAD" && allowedMethod(route) == "GET")) {
        discardBody(req, res, body);
        res.set_header("Allow", std::string(allowedMethod(route)));
        sendError(res, 405, "This call does not take that method.");
        return;
    }
    // health() and fetch() get no reader because the pre-routing handler has already refused a GET
    // or HEAD that brings a body.
    switch (route) {
    case Route::health:
        health(res);
        break;
    case Route::registerAccount:
        registerAccount(req, res, body);
        break;
    case Route::login:
        login(req, res, body);
        break;
    case Route::logout:
        logout(req, res, body);
        break;
    case Route::password:
        changePassword(req, res, body);
        break;
    case Route::account:
        deleteAccount(req, res, body);
        break;
    case Route::data:
        fetch(req, res);
        break;
    case Route::dataKey:
        put(req, res, body, key);
        break;
    case Route::unknown:
        break;
    }
}

// Looks the token up by its digest, the form the store keeps. On success the digest travels along
// in Caller, so that a handler can name the very token the request used. On failure the 401 is
// already written and the handler has only to return.
std::optional<Caller> SyncServer::Impl::authenticate(const httplib::Request &req, httplib::Response &res)
{
    const std::string header = req.get_header_value("Authorization");
    const std::string_view token = bearerToken(header);
    if (token.empty()) {
        sendError(res, 401, "Sign in to the sync server first.");
        return std::nullopt;
    }
    std::string digest = tokenDigest(token);
    auto owner = store.tokenOwner(digest);
    if (!owner) {
        sendError(res, 401, "This device is no longer signed in to the sync server. Sign in again.");
        return std::nullopt;
    }
    return Caller{std::move(*owner), std::move(digest)};
}

void SyncServer::Impl::discardBody(const httplib::Request &req, httplib::Response &res,
                                   const httplib::ContentReader &reader)
{
    // drainBytes bounds how much is read for nothing. When skipBody() reports false, the
    // connection is given up instead.
    if (!skipBody(req, reader, opt.limits.drainBytes))
        refuseRest(req, res);
}

std::optional<nlohmann::json> SyncServer::Impl::readObject(const httplib::Request &req, httplib::Response &res,
                                                           const httplib::ContentReader &reader, std::size_t cap)
{
    // Two limits apply: cap for a body that is to be used, drainBytes for one that is read merely
    // to be dropped.
    Body body = readBody(req, reader, cap, opt.limits.drainBytes);
    if (body.restUnread)
        refuseRest(req, res);
    if (body.status == BodyStatus::tooLarge) {
        sendError(res, 413, "The request is larger than this server accepts.");
        return std::nullopt;
    }
    if (body.status == BodyStatus::unreadable) {
        sendError(res, 400, "The request could not be read.");
        return std::nullopt;
    }
    auto object = parseFlatObject(body.text);
    // Account bodies hold passwords; they leave no copy behind in freed memory.
    sodium_memzero(body.text.data(), body.text.size());
    // An empty result is returned below as it is, with the 400 already in place.
    if (!object)
        sendError(res, 400, "The request is not a JSON object of the expected form.");
    return object;
}

// start() calls this on each new server object before binding, because the socket options have to
// be in place when the library creates the listening socket.
void SyncServer::Impl::setUp()
{
    auto &svr = *http;
    const int threads = opt.threads;
    // The library owns the returned pool and deletes it. A connection occupies one worker for as
    // long as it is kept open, so the thread count also bounds how many clients are served at
    // once.
    svr.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    svr.set_read_timeout(opt.timeoutSeconds, 0);
    svr.set_write_timeout(opt.timeoutSeconds, 0);
    // An idle connection gives its worker back after five seconds, and a busy one after a hundred
    // requests.
    svr.set_keep_alive_timeout(5);
    svr.set_keep_alive_max_count(100);
    // The library's default also sets SO_REUSEPORT, which would let a second server on the
    // same port share the clients with this one instead of failing to start.
    svr.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // The handlers read bodies themselves and never take one with a Content-Length above
    // this; the library would skip such a body whole, however long it is.
    svr.set_payload_max_length(opt.limits.drainBytes);

    // Runs before the library reads a body into memory for handlers that take it whole:
    // no call here takes a body with GET and the like, so refuse one instead of reading it.
    svr.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        const bool takesBody =
            req.method == "POST" || req.method == "PUT" || req.method == "PATCH" || req.method == "DELETE";
        if (!takesBody && hasBody(req)) {
            // The library leaves such a body unread, so this is the connection's last answer. A
            // small one can stay; a big one is not read further.
            const auto length = declaredLength(req);
            // A chunked body declares no length and is treated like a big one.
            if (!length || *length > opt.limits.accountBodyBytes)
                refuseRest(req, res);
            else
                res.set_header("Connection", "close");
            sendError(res, 413, "This call takes no request body.");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Lets the library go on to the handlers registered below.
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // Both lambdas end in dispatch(), which does the routing; they differ in whether there is a
    // body reader to pass on.
    const auto plain = [this](const httplib::Request &req, httplib::Response &res) { dispatch(req, res, nullptr); };
    const auto withBody = [this](const httplib::Request &req, httplib::Response &res,
                                 const httplib::ContentReader &reader) { dispatch(req, res, &reader); };
    // Every path, also one with a line feed decoded into it (which "." would not match).
    const std::string any = "[\\s\\S]*";
    // The library sends HEAD requests to the Get handlers too, so HEAD needs no registration of
    // its own.
    svr.Get(any, plain);
    svr.Options(any, plain);
    svr.Post(any, plain);
    svr.Post(any, withBody);
    svr.Put(any, plain);
    svr.Put(any, withBody);
    svr.Patch(any, plain);
    svr.Patch(any, withBody);
    svr.Delete(any, plain);
    svr.Delete(any, withBody);

    // Answers the library makes itself (400, 413, 414 …) get a sentence too.
    svr.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
        // An answer that already has a body, such as one from sendError(), is left as it is.
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        sendError(res, res.status,
                  res.status == 413 ? "The request is larger than this server accepts."
                                    : "The server could not handle this request.");
        return httplib::Server::HandlerResponse::Handled;
    }));
    svr.set_exception_handler([this](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
        std::string what = "unknown failure";
        try {
            // Rethrowing is the way to get at the message of an exception_ptr. The message goes to
            // the log, while the client gets a general sentence.
            std::rethrow_exception(std::move(ep));
        } catch (const std::exception &e) {
            what = e.what();
        } catch (...) {}
        std::string key;
        log("error in " + req.method + " " + std::string(routeLabel(routeOf(req.path, key))) + ": " + what);
        sendError(res, 500, "The sync server failed to handle the request. Try again later.");
    });
    // Neither the path of a data call (its key), nor headers, nor bodies reach the log.
    svr.set_logger([this](const httplib::Request &req, const httplib::Response &res) {
        // routeOf() needs somewhere to put the key; it is dropped here.
        std::string key;
        log(timestamp() + " " + req.remote_addr + " " + req.method + " "
            + std::string(routeLabel(routeOf(req.path, key))) + " " + std::to_string(res.status));
    });
}

SyncServer::SyncServer(ServerOptions options, SyncStore &store) : d(std::make_unique<Impl>(std::move(options), store))
{}

SyncServer::~SyncServer()
{
    // The thread must be joined before Impl is destroyed: destroying a joinable std::thread ends
    // the process, and the thread still uses the server object.
    stop();
}

bool SyncServer::start(std::string &error)
{
    // A second start() while serving changes nothing and reports success.
    if (d->thread.joinable())
        return true;
    if (d->opt.tls()) {
        auto secure = std::make_unique<httplib::SSLServer>(d->opt.tlsCertificate.c_str(), d->opt.tlsKey.c_str());
        if (!secure->is_valid()) {
            error = "cannot use the certificate " + d->opt.tlsCertificate + " with the key " + d->opt.tlsKey;
            return false;
        }
        SSL_CTX_set_min_proto_version(secure->ssl_context(), TLS1_2_VERSION);
        d->http = std::move(secure);
    } else {
        d->http = std::make_unique<httplib::Server>();
    }
    d->setUp();
    // A client that hangs up must not end the process through SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // Port 0 lets the system choose, and the call returns the port it chose. A fixed port is
    // brought to the same form: 8080 gives 8080 when bound and -1 when not.
    const int bound = d->opt.port == 0 ? d->http->bind_to_any_port(d->opt.host)
                                       : (d->http->bind_to_port(d->opt.host, d->opt.port) ? d->opt.port : -1);
    if (bound <= 0) {
        error = "cannot listen on " + d->opt.host + " port " + std::to_string(d->opt.port);
        return false;
    }
    d->port = bound;
    d->thread = std::thread([this] { d->http->listen_after_bind(); });
    // Waits until the listening loop runs, for five seconds at most, because the library's stop()
    // has no effect on a server that is not yet running.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!d->http->is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!d->http->is_running()) {
        error = "the server did not start";
        stop();
        return false;
    }
    return true;
}

void SyncServer::stop()
{
    // Covers a server that was never started and a second stop(), since the thread is no longer
    // joinable after join().
    if (!d->thread.joinable())
        return;
    d->http->stop();
    d->thread.join();
}

// The port really bound, which matters when the options ask for port 0. It is 0 until a start()
// has succeeded in binding.
int SyncServer::port() const
{
    return d->port;
}

std::string SyncServer::baseAddress() const
{
    // The qualified name is needed: inside the class, baseAddress alone would find this member and
    // not the free function.
    return brintle::syncserver::baseAddress(d->opt, d->port);
}

} // namespace brintle::syncserver
