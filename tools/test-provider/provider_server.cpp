#include "provider_server.h"

#include "free_index.h"
#include "guide_generator.h"
#include "provider_details.h"
#include "text_util.h"

#include <httplib.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <charconv>
#include <csignal>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace brintle::testprovider {

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::shared_ptr<const std::string>;

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::string_view kJson = "application/json";
constexpr std::string_view kHls = "application/vnd.apple.mpegurl";
constexpr std::string_view kTs = "video/mp2t";

struct Reply
{
    int status = 200;
    std::string type = "text/plain; charset=utf-8";
    Bytes body;
    bool playerApi = false;
};

Bytes bytesOf(std::string text)
{
    return std::make_shared<const std::string>(std::move(text));
}

Reply reply(int status, std::string body, std::string_view type = "text/plain; charset=utf-8")
{
    return Reply{status, std::string(type), bytesOf(std::move(body)), false};
}

Reply notFound()
{
    return reply(404, "Not Found");
}

std::vector<std::string> splitPath(const std::string &path)
{
    std::vector<std::string> out;
    std::size_t at = 1;
    while (at <= path.size()) {
        const auto next = path.find('/', at);
        out.push_back(path.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            break;
        at = next + 1;
    }
    return out;
}

std::optional<std::int64_t> number(std::string_view text)
{
    std::int64_t v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size())
        return std::nullopt;
    return v;
}

// "12.mp4" -> (12, "mp4")
std::optional<std::pair<std::int64_t, std::string>> idAndExtension(const std::string &file)
{
    const auto dot = file.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    const auto id = number(std::string_view(file).substr(0, dot));
    if (!id)
        return std::nullopt;
    return std::make_pair(*id, file.substr(dot + 1));
}

bool isStamp(const std::string &s)
{
    // YYYY-MM-DD:HH-MM
    if (s.size() != 16)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char want = i == 4 || i == 7 || i == 13 ? '-' : i == 10 ? ':' : '0';
        if (want == '0' ? (s[i] < '0' || s[i] > '9') : s[i] != want)
            return false;
    }
    return true;
}

std::string_view videoType(std::string_view ext)
{
    if (ext == "mkv")
        return "video/x-matroska";
    if (ext == "avi")
        return "video/x-msvideo";
    if (ext == "ts")
        return kTs;
    return "video/mp4";
}

int portOf(const sockaddr_storage &ss)
{
    if (ss.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(ss).sin_port);
    if (ss.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(ss).sin6_port);
    return -1;
}

// The server's socket for this request: the library does not hand it out, so look for the
// open socket whose two ends match the request's ports.
int connectionFd(const httplib::Request &req)
{
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (const dirent *e = readdir(dir)) {
        const auto fd = number(e->d_name);
        if (!fd)
            continue;
        sockaddr_storage local{}, peer{};
        socklen_t len = sizeof local;
        if (getsockname(static_cast<int>(*fd), reinterpret_cast<sockaddr *>(&local), &len) != 0
            || portOf(local) != req.local_port)
            continue;
        len = sizeof peer;
        if (getpeername(static_cast<int>(*fd), reinterpret_cast<sockaddr *>(&peer), &len) == 0
            && portOf(peer) == req.remote_port) {
            found = static_cast<int>(*fd);
            break;
        }
    }
    closedir(dir);
    return found;
}

const std::string &fillerBlock()
{
    static const std::string block = [] {
        std::string s = "[";
        while (s.size() < kChunk)
            s += R"({"num":1,"name":"Filler channel","stream_type":"live","stream_id":1,"category_id":"1"},)";
        s.resize(kChunk);
        return s;
    }();
    return block;
}

std::string makeGzipBomb(std::int64_t inflated)
{
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const std::string spaces(1 << 20, ' ');
    std::string out;
    char buf[1 << 16];
    std::int64_t left = inflated;
    int flush = Z_NO_FLUSH;
    do {
        const auto n = static_cast<uInt>(std::min<std::int64_t>(left, static_cast<std::int64_t>(spaces.size())));
        left -= n;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(spaces.data()));
        zs.avail_in = n;
        do {
            zs.next_out = reinterpret_cast<Bytef *>(buf);
            zs.avail_out = sizeof buf;
            deflate(&zs, flush);
            out.append(buf, sizeof buf - zs.avail_out);
        } while (zs.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&zs);
    return out;
}

} // namespace

struct ProviderServer::Impl
{
    explicit Impl(ServerOptions o)
        : opt(std::move(o))
        , catalog(generateCatalog(opt.catalog))
        , media(opt.mediaFolder)
        , faults(opt.faults)
    {
    }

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

    struct CacheEntry
    {
        std::once_flag once;
        Bytes bytes;
    };
    std::mutex cacheMutex;
    std::map<std::string, std::shared_ptr<CacheEntry>> cache;

    [[nodiscard]] Links links() const
    {
        return Links{"http://" + opt.host + ":" + std::to_string(port), opt.user, opt.pass};
    }

    double elapsedMs() const
    {
        return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    }

    // Bodies that are costly to make are made once, on first use, without holding up
    // requests for other bodies.
    Bytes cached(const std::string &key, const std::function<std::string()> &make)
    {
        std::shared_ptr<CacheEntry> entry;
        {
            std::lock_guard lock(cacheMutex);
            auto &slot = cache[key];
            if (!slot)
                slot = std::make_shared<CacheEntry>();
            entry = slot;
        }
        std::call_once(entry->once, [&] { entry->bytes = bytesOf(make()); });
        return entry->bytes;
    }

    Fault faultFor(const std::string &route) const
    {
        std::lock_guard lock(faultMutex);
        if (auto it = faults.find(route); it != faults.end())
            return it->second;
        if (auto it = faults.find("*"); it != faults.end())
            return it->second;
        return {};
    }

    bool authorised(const std::string &user, const std::string &pass) const
    {
        return user == opt.user && pass == opt.pass;
    }

    void sleepFor(std::chrono::milliseconds span) const
    {
        const auto until = Clock::now() + span;
        while (!stopping && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(
                20, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count() + 1)));
    }

    // Holds the answer until the client hangs up, the server stops or the stall limit passes.
    void stall(int fd) const
    {
        const auto until = Clock::now() + opt.stallLimit;
        while (!stopping && Clock::now() < until) {
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            pollfd p{fd, POLLRDHUP, 0};
            if (poll(&p, 1, 20) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))
                return;
        }
    }

    std::string routeOf(const httplib::Request &req) const
    {
        const auto parts = splitPath(req.path);
        const std::string &head = parts.empty() ? std::string() : parts[0];
        if (head == "player_api.php") {
            const auto action = req.get_param_value("action");
            return action.empty() ? "auth" : action;
        }
        if (head == "epg.xml" || head == "epg.xml.gz")
            return "epg";
        if (head == "free")
            return "live";
        if (head == "api")
            return "countries";
        if (head == "iptv")
            return "free";
        return head;
    }

    std::string signInJson() const
    {
        const std::int64_t now = std::time(nullptr);
        std::string out = "{\"user_info\":{\"username\":";
        appendJsonString(out, opt.user);
        out += ",\"password\":";
        appendJsonString(out, opt.pass);
        out += ",\"message\":\"Welcome to the Brintle test provider\",\"auth\":1,\"status\":\"Active\",\"exp_date\":\"";
        appendInt(out, now + 30 * 86400);
        out += "\",\"is_trial\":\"0\",\"active_cons\":\"0\",\"created_at\":\"";
        appendInt(out, now - 200 * 86400);
        out += "\",\"max_connections\":\"2\",\"allowed_output_formats\":[\"m3u8\",\"ts\"]},\"server_info\":{"
               "\"url\":\"" + opt.host + "\",\"port\":\"" + std::to_string(port)
               + "\",\"https_port\":\"\",\"server_protocol\":\"http\",\"rtmp_port\":\"\",\"timezone\":\"UTC\","
                 "\"timestamp_now\":";
        appendInt(out, now);
        out += ",\"time_now\":\"" + isoDateTime(now + opt.clockOffset) + "\",\"process\":true}}";
        return out;
    }

    Reply playerApi(const httplib::Request &req)
    {
        Reply r;
        r.type = std::string(kJson);
        r.playerApi = true;
        if (!authorised(req.get_param_value("username"), req.get_param_value("password"))) {
            r.body = bytesOf(R"({"user_info":{"auth":0}})");
            return r;
        }
        const auto action = req.get_param_value("action");
        const auto id = [&](const char *key) { return static_cast<int>(number(req.get_param_value(key)).value_or(-1)); };
        if (action.empty()) {
            r.body = bytesOf(signInJson());
        } else if (const auto it = std::find(kListActions.begin(), kListActions.end(), action);
                   it != kListActions.end()) {
            const auto kind = static_cast<ListKind>(it - kListActions.begin());
            r.body = cached(action, [&] { return listJson(catalog, kind, links()); });
        } else if (action == "get_vod_info") {
            r.body = bytesOf(vodInfoJson(catalog, id("vod_id"), links()));
        } else if (action == "get_series_info") {
            r.body = bytesOf(seriesInfoJson(catalog, id("series_id"), links()));
        } else if (action == "get_short_epg") {
            const auto limit = number(req.get_param_value("limit")).value_or(4);
            r.body = bytesOf(shortEpgJson(catalog, id("stream_id"), static_cast<int>(limit), std::time(nullptr),
                                          opt.clockOffset));
        } else {
            r.body = bytesOf("[]");
        }
        return r;
    }

    Bytes guide()
    {
        return cached("guide", [&] {
            const std::int64_t start = dayFloor(std::time(nullptr)) - 86400;
            return xmltvGuide(catalog, GuideSpec{start, opt.guideDays, opt.guideChannels, catalog.spec.seed});
        });
    }

    Reply liveStream(const std::string &ext)
    {
        if (!media.ok())
            return notFound();
        if (ext == "ts")
            return Reply{200, std::string(kTs), media.ts(), false};
        if (ext != "m3u8")
            return notFound();
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        return reply(200, media.livePlaylist(elapsed, "/hls/"), kHls);
    }

    Reply clip(const std::string &ext)
    {
        if (!media.ok())
            return notFound();
        return Reply{200, std::string(videoType(ext)), ext == "ts" ? media.ts() : media.mp4(), false};
    }

    bool episodeExists(std::int64_t id) const
    {
        const Show *s = catalog.show(static_cast<int>(id / 1000));
        const int season = static_cast<int>(id % 1000 / 50);
        const int episode = static_cast<int>(id % 50);
        return s && season >= 1 && season <= s->seasons && episode >= 1
               && episode <= episodesInSeason(catalog, *s, season);
    }

    Reply route(const httplib::Request &req)
    {
        const auto parts = splitPath(req.path);
        const std::string head = parts.empty() ? std::string() : parts[0];
        const auto userOk = [&](std::size_t at) { return parts.size() > at + 1 && authorised(parts[at], parts[at + 1]); };
        if (head == "player_api.php" && parts.size() == 1)
            return playerApi(req);
        if ((head == "get.php" || head == "xmltv.php") && parts.size() == 1) {
            if (!authorised(req.get_param_value("username"), req.get_param_value("password")))
                return reply(401, "Unauthorized");
            if (head == "xmltv.php")
                return Reply{200, "application/xml; charset=utf-8", guide(), false};
            const std::string output = req.has_param("output") ? req.get_param_value("output") : "ts";
            return Reply{200, "audio/x-mpegurl; charset=utf-8",
                         cached("m3u:" + output, [&] { return m3uPlaylist(catalog, links(), output); }), false};
        }
        if (head == "epg.xml" && parts.size() == 1)
            return Reply{200, "application/xml; charset=utf-8", guide(), false};
        if (head == "epg.xml.gz" && parts.size() == 1)
            return Reply{200, "application/gzip", cached("guide.gz", [&] { return gzipBytes(*guide()); }), false};
        if ((head == "live" || head == "movie" || head == "series") && parts.size() == 4) {
            if (!userOk(1))
                return reply(401, "Unauthorized");
            const auto file = idAndExtension(parts[3]);
            if (!file)
                return notFound();
            if (head == "live")
                return catalog.channel(static_cast<int>(file->first)) ? liveStream(file->second) : notFound();
            if (head == "movie")
                return catalog.film(static_cast<int>(file->first)) ? clip(file->second) : notFound();
            return episodeExists(file->first) ? clip(file->second) : notFound();
        }
        if (head == "timeshift" && parts.size() == 6) {
            if (!userOk(1))
                return reply(401, "Unauthorized");
            const auto minutes = number(parts[3]);
            const auto file = idAndExtension(parts[5]);
            if (!minutes || *minutes < 1 || !isStamp(parts[4]) || !file || file->second != "ts")
                return reply(400, "Bad Request");
            const Channel *ch = catalog.channel(static_cast<int>(file->first));
            return ch && ch->archiveDays > 0 ? clip("ts") : notFound();
        }
        if (head == "free" && parts.size() == 2) {
            const auto file = idAndExtension(parts[1]);
            return file && catalog.channel(static_cast<int>(file->first)) ? liveStream(file->second) : notFound();
        }
        if (head == "hls" && parts.size() == 2) {
            const auto file = idAndExtension(parts[1]);
            const Bytes seg = file && file->second == "ts" ? media.segment(file->first) : nullptr;
            return seg ? Reply{200, std::string(kTs), seg, false} : notFound();
        }
        if (head == "media" && parts.size() == 2) {
            if (parts[1] == "clip.mp4" || parts[1] == "clip.ts")
                return clip(parts[1].substr(5));
            if (parts[1] == "live.m3u8")
                return liveStream("m3u8");
            if (parts[1] == "vod.m3u8" && media.ok())
                return reply(200, media.vodPlaylist("/hls/"), kHls);
            return notFound();
        }
        if (head == "images" && parts.size() == 3) {
            const auto file = idAndExtension(parts[2]);
            if (!file || file->second != "png")
                return notFound();
            const bool portrait = parts[1] == "movie" || parts[1] == "series";
            const bool square = parts[1] == "live";
            return reply(200,
                         pngImage(square ? 128 : portrait ? 200 : 320, square ? 128 : portrait ? 300 : 180,
                                  hashText(parts[1]) + static_cast<std::uint64_t>(file->first)),
                         "image/png");
        }
        if (req.path == "/api/countries.json")
            return Reply{200, std::string(kJson), cached("countries", freeCountriesJson), false};
        if (head == "iptv" && parts.size() == 3 && parts[2].size() > 4
            && parts[2].compare(parts[2].size() - 4, 4, ".m3u") == 0) {
            const std::string key = parts[2].substr(0, parts[2].size() - 4);
            const FreeListKind kind = parts[1] == "countries" ? FreeListKind::Country
                                      : parts[1] == "languages" ? FreeListKind::Language
                                                                : FreeListKind::Category;
            if (parts[1] != "countries" && parts[1] != "languages" && parts[1] != "categories")
                return notFound();
            auto list = freePlaylist(catalog, kind, key, links().base);
            return list ? reply(200, std::move(*list), "audio/x-mpegurl; charset=utf-8") : notFound();
        }
        if (head == "check" && parts.size() >= 2) {
            if (parts[1] == "html")
                return reply(200, "  \n<!DOCTYPE html><html><body><p>Not a stream</p></body></html>\n",
                             "text/html; charset=utf-8");
            if (parts[1] == "empty")
                return reply(200, "", kTs);
            if (parts[1] == "status" && parts.size() == 3) {
                const auto code = number(parts[2]);
                if (code && *code >= 200 && *code <= 599)
                    return reply(static_cast<int>(*code), "status " + parts[2]);
            }
        }
        return notFound();
    }

    Bytes gzipBomb(std::int64_t inflated)
    {
        return cached("bomb:" + std::to_string(inflated), [&] { return makeGzipBomb(inflated); });
    }

    void serveBody(const httplib::Request &req, httplib::Response &res, const Reply &r)
    {
        const Bytes body = r.body ? r.body : bytesOf({});
        const auto size = body->size();
        if (r.status != 200 || size == 0) {
            res.status = r.status;
            res.set_content(*body, r.type.c_str());
            return;
        }
        for (const auto &[first, last] : req.ranges) {
            const bool unsatisfiable = first >= 0 ? static_cast<std::size_t>(first) >= size : last == 0;
            if (unsatisfiable) {
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            }
        }
        res.set_content_provider(size, r.type.c_str(), [body](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
            return sink.write(body->data() + offset, std::min(length, kChunk));
        });
    }

    void serve(const httplib::Request &req, httplib::Response &res, const Reply &r, const Fault &fault)
    {
        const Bytes body = r.body ? r.body : bytesOf({});
        switch (fault.kind) {
        case FaultKind::HeadThenStall:
        case FaultKind::StallMidway: {
            const int fd = connectionFd(req);
            const bool midway = fault.kind == FaultKind::StallMidway;
            res.status = r.status;
            res.set_content_provider(std::max<std::size_t>(body->size(), 2), r.type.c_str(),
                                     [this, fd, body, midway](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                                         const std::size_t half = std::max<std::size_t>(body->size(), 2) / 2;
                                         if (midway && offset < half) {
                                             const std::string head = body->size() >= half ? body->substr(0, half)
                                                                                          : std::string(half, ' ');
                                             return sink.write(head.data() + offset, half - offset);
                                         }
                                         stall(fd);
                                         return false;
                                     });
            return;
        }
        case FaultKind::GzipBomb: {
            const Bytes bomb = gzipBomb(fault.bytes);
            res.set_header("Content-Encoding", "gzip");
            res.set_content_provider(bomb->size(), r.type.c_str(), [bomb](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                return sink.write(bomb->data() + offset, std::min(length, kChunk));
            });
            return;
        }
        case FaultKind::HugeBody:
        case FaultKind::HugeChunked: {
            const auto total = static_cast<std::size_t>(fault.bytes);
            const auto write = [this, total](std::size_t offset, httplib::DataSink &sink) {
                if (stopping)
                    return false;
                const std::string &block = fillerBlock();
                const std::size_t at = offset % block.size();
                const std::size_t n = std::min(block.size() - at, total - offset);
                return sink.write(block.data() + at, n);
            };
            if (fault.kind == FaultKind::HugeBody) {
                res.set_content_provider(total, r.type.c_str(),
                                         [write](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                                             return write(offset, sink);
                                         });
            } else {
                res.set_chunked_content_provider(r.type.c_str(), [write, total](std::size_t offset, httplib::DataSink &sink) {
                    if (offset >= total) {
                        sink.done();
                        return true;
                    }
                    return write(offset, sink);
                });
            }
            return;
        }
        default: serveBody(req, res, r);
        }
    }

    Reply faulty(const Fault &fault, Reply r) const
    {
        switch (fault.kind) {
        case FaultKind::AuthZero:
            return r.playerApi ? Reply{200, std::string(kJson), bytesOf(R"({"user_info":{"auth":0}})"), true}
                               : reply(401, "Unauthorized");
        case FaultKind::Status401: return reply(401, "Unauthorized");
        case FaultKind::Status404: return notFound();
        case FaultKind::Status500: return reply(500, "Internal Server Error");
        case FaultKind::NotJson:
            r.status = 200;
            r.body = bytesOf("<html><head><title>503</title></head><body><h1>Service temporarily unavailable"
                             "</h1></body></html>");
            return r;
        case FaultKind::JsonArray: return Reply{200, std::string(kJson), bytesOf("[]"), r.playerApi};
        case FaultKind::JsonObject: return Reply{200, std::string(kJson), bytesOf("{}"), r.playerApi};
        default: return r;
        }
    }

    void handle(const httplib::Request &req, httplib::Response &res)
    {
        LoggedRequest entry;
        entry.epochMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        entry.startMs = elapsedMs();
        entry.method = req.method;
        entry.path = req.path;
        if (const auto q = req.target.find('?'); q != std::string::npos)
            entry.query = req.target.substr(q + 1);
        entry.route = routeOf(req);
        for (const auto &[k, v] : req.headers)
            if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT")
                entry.headers.emplace_back(k, v);
        const Fault fault = faultFor(entry.route);
        const auto id = log.begin(std::move(entry));
        {
            std::lock_guard lock(pendingMutex);
            pending[&req] = id;
        }
        if (fault.kind == FaultKind::ConnectionReset) {
            if (const int fd = connectionFd(req); fd >= 0) {
                // Disconnecting a TCP socket sends a reset; the library then closes the descriptor.
                sockaddr unspec{};
                unspec.sa_family = AF_UNSPEC;
                ::connect(fd, &unspec, sizeof unspec);
            }
            res.status = 500;
            res.set_header("Connection", "close");
            return;
        }
        if (fault.kind == FaultKind::SlowFirstByte)
            sleepFor(std::chrono::milliseconds(fault.millis));
        serve(req, res, faulty(fault, route(req)), fault);
    }

    void finished(const httplib::Request &req, const httplib::Response &res)
    {
        std::int64_t id = 0;
        {
            std::lock_guard lock(pendingMutex);
            const auto it = pending.find(&req);
            if (it == pending.end())
                return;
            id = it->second;
            pending.erase(it);
        }
        log.finish(id, res.status, elapsedMs());
    }

    void setUp()
    {
        svr.new_task_queue = [] { return new httplib::ThreadPool(64); };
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
            const auto parsed = parseFaultSwitch(req.get_param_value("route") + "=" + req.get_param_value("kind"));
            if (!parsed) {
                res.status = 400;
                res.set_content("unknown route or fault kind\n", "text/plain");
                return;
            }
            setFault(parsed->first, parsed->second);
            res.status = 204;
        });
        svr.Delete("/_fault", [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard lock(faultMutex);
            faults.clear();
            res.status = 204;
        });
        svr.Get(".*", [this](const httplib::Request &req, httplib::Response &res) { handle(req, res); });
        svr.set_logger([this](const httplib::Request &req, const httplib::Response &res) { finished(req, res); });
    }

    void setFault(const std::string &route, const Fault &fault)
    {
        std::lock_guard lock(faultMutex);
        if (fault.kind == FaultKind::None)
            faults.erase(route);
        else
            faults[route] = fault;
    }
};

ProviderServer::ProviderServer(ServerOptions options)
    : d(std::make_unique<Impl>(std::move(options)))
{
    d->setUp();
}

ProviderServer::~ProviderServer()
{
    stop();
}

bool ProviderServer::start()
{
    if (d->thread.joinable())
        return true;
    // A client that hangs up must not kill the process through SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    const int bound = d->opt.port == 0 ? d->svr.bind_to_any_port(d->opt.host)
                                       : (d->svr.bind_to_port(d->opt.host, d->opt.port) ? d->opt.port : -1);
    if (bound <= 0)
        return false;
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

} // namespace brintle::testprovider
