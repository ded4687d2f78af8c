/*
 * Turns a request path into the answer a made-up stream provider would give. routeOf() names the
 * route, which handle() uses for logging, fault lookup and in-flight counts, while route() works
 * through an ordered chain of path checks and builds a Reply. It splits the path, checks
 * credentials where the address carries them, looks the id up in the catalog and takes bytes from
 * the media library, a generator or the shared cache. Paths that match no branch, or that fall
 * through one, end in a 404. The two methods read the path separately, so a new address may need
 * an entry in both.
 */
#include "provider_server_impl.h"

#include "free_index.h"
#include "guide_generator.h"
#include "metadata_service.h"
#include "provider_details.h"
#include "text_util.h"

#include <ctime>
#include <set>

namespace brintle::testprovider {

namespace {

// Starts at 1 to skip the leading slash. A trailing slash adds an empty last part, so "/media/"
// gives "media" and "", and "/" gives one empty part; an empty path gives none. The exact size
// checks in route() depend on this count.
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

// "12.mp4" -> (12, "mp4")
std::optional<std::pair<std::int64_t, std::string>> idAndExtension(const std::string &file)
{
    // The last dot splits the name, and what stands before it must be a whole number: "1.2.mp4" is
    // refused because "1.2" is not one. "12." passes with an empty extension, which callers have
    // to judge themselves.
    const auto dot = file.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    const auto id = number(std::string_view(file).substr(0, dot));
    if (!id)
        return std::nullopt;
    return std::make_pair(*id, file.substr(dot + 1));
}

// /user/pass/id: three parts ending in a number, under none of the server's own folders.
bool isBareStream(const std::vector<std::string> &parts)
{
    // Keeps paths such as /images/live/7 from being taken for user, password and id. routeOf()
    // relies on it most, since it asks this before falling back to the first folder; a new folder
    // with three-part paths ending in a number belongs here too.
    static const std::set<std::string, std::less<>> folders = {"live",   "movie", "series", "timeshift", "hls", "media",
                                                               "images", "iptv",  "free",   "check",     "t",   "3"};
    return parts.size() == 3 && !folders.contains(parts[0]) && number(parts[2]).has_value();
}

bool isStamp(const std::string &s)
{
    // YYYY-MM-DD:HH-MM
    if (s.size() != 16)
        return false;
    // Position decides what is expected: dashes at 4, 7 and 13, a colon at 10, digits elsewhere.
    // '0' in `want` stands for "some digit". The shape is checked, not the calendar, so month 99
    // passes.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char want = i == 4 || i == 7 || i == 13 ? '-' : i == 10 ? ':' : '0';
        if (want == '0' ? (s[i] < '0' || s[i] > '9') : s[i] != want)
            return false;
    }
    return true;
}

// Extensions not listed, the empty one included, count as MP4.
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

// Two variants of one stream, a small picture and a bigger one, as adaptive streams offer;
// `prefix` "" for the live-like stream, "vod-" for the finished one.
std::string masterPlaylist(const std::string &prefix)
{
    // Paths are absolute from the server root, so no host or port is needed. With "vod-" the
    // entries become /media/vod-low.m3u8 and /media/vod-high.m3u8, names that route() must keep
    // matching.
    return "#EXTM3U\n"
           "#EXT-X-STREAM-INF:BANDWIDTH=200000,RESOLUTION=320x180\n"
           "/media/"
        + prefix
        + "low.m3u8\n"
          "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\n"
          "/media/"
        + prefix + "high.m3u8\n";
}

} // namespace

// Bodies that are costly to make are made once, on first use, without holding up
// requests for other bodies.
Bytes ProviderServer::Impl::cached(const std::string &key, const std::function<std::string()> &make)
{
    std::shared_ptr<CacheEntry> entry;
    {
        // The map lock covers just finding or adding the slot. The shared pointer keeps the entry
        // usable after the lock is gone.
        std::lock_guard lock(cacheMutex);
        auto &slot = cache[key];
        if (!slot)
            slot = std::make_shared<CacheEntry>();
        entry = slot;
    }
    // Callers with the same key wait here for the first one, then share its bytes. If make()
    // throws, the flag stays unset and the next caller tries again. Because cacheMutex is free by
    // now, make() may itself call cached() with another key, as the zipped guide does. A key must
    // name everything its body depends on, since later callers' make() is not run.
    std::call_once(entry->once, [&] { entry->bytes = bytesOf(make()); });
    return entry->bytes;
}

bool ProviderServer::Impl::authorised(const std::string &user, const std::string &pass) const
{
    return user == opt.user && pass == opt.pass;
}

// The names returned here are the keys for faults, the log and the in-flight counts, so changing
// one changes what a fault switch hits. Several addresses share a name: /free/7.ts counts as
// "live", while /iptv/... counts as "free".
std::string ProviderServer::Impl::routeOf(const httplib::Request &req) const
{
    const auto parts = splitPath(req.path);
    // The conditional yields a temporary copy, and binding it to a const reference keeps it alive
    // to the end of the method.
    const std::string &head = parts.empty() ? std::string() : parts[0];
    if (head == "player_api.php") {
        // Player API calls are told apart by action, so a fault can hit get_series_info alone; a
        // call without an action is the sign-in, "auth".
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
    if (head == "3")
        return "metadata";
    if (head == "t")
        return "images";
    if (head == "bare.m3u")
        return "get.php";
    if (isBareStream(parts))
        return "live";
    return head;
}

std::string ProviderServer::Impl::signInJson() const
{
    // One reading of the clock serves the whole answer, so its times agree with one another.
    const std::int64_t now = std::time(nullptr);
    std::string out = R"({"user_info":{"username":)";
    appendJsonString(out, opt.user);
    out += ",\"password\":";
    appendJsonString(out, opt.pass);
    out += R"(,"message":"Welcome to the Brintle test provider","auth":1,"status":"Active","exp_date":")";
    // Expiry is written as seconds since the epoch inside a JSON string: 30 days left adds 2592000
    // to now. A negative daysLeft gives a date in the past.
    appendInt(out, now + opt.daysLeft * 86400);
    out += R"(","is_trial":"0","active_cons":"0","created_at":")";
    appendInt(out, now - 200L * 86400);
    out += R"(","max_connections":"2","allowed_output_formats":["m3u8","ts"]},"server_info":{"url":")" + opt.host
        + R"(","port":")" + std::to_string(port)
        + "\",\"https_port\":\"\",\"server_protocol\":\"http\",\"rtmp_port\":\"\",\"timezone\":\"UTC\","
          "\"timestamp_now\":";
    // timestamp_now is the plain epoch time, while time_now is shifted by clockOffset. With an
    // offset of 3600 the two differ by an hour, from which a client can work out the provider's
    // clock.
    appendInt(out, now);
    out += R"(,"time_now":")" + isoDateTime(now + opt.clockOffset) + R"(","process":true}})";
    return out;
}

Reply ProviderServer::Impl::playerApi(const httplib::Request &req)
{
    Reply r;
    r.type = std::string(kJson);
    r.playerApi = true;
    if (!authorised(req.get_param_value("username"), req.get_param_value("password"))) {
        // A refused sign-in keeps status 200 and says so in the body with auth 0, unlike the
        // playlist and stream addresses, which answer 401.
        r.body = bytesOf(R"({"user_info":{"auth":0}})");
        return r;
    }
    const auto action = req.get_param_value("action");
    // A missing or malformed id becomes -1, so it goes down the same path as an unknown one.
    const auto id = [&](const char *key) { return static_cast<int>(number(req.get_param_value(key)).value_or(-1)); };
    if (action.empty()) {
        r.body = bytesOf(signInJson());
    } else if (const auto it = std::find(kListActions.begin(), kListActions.end(), action); it != kListActions.end()) {
        // The position in kListActions is used directly as the ListKind value, so the two must
        // keep the same order.
        const auto kind = static_cast<ListKind>(it - kListActions.begin());
        // The lists are cached under the action name; the answers below depend on an id or on the
        // current time and are made afresh.
        r.body = cached(action, [&] { return listJson(catalog, kind, links()); });
    } else if (action == "get_vod_info") {
        r.body = bytesOf(vodInfoJson(catalog, id("vod_id"), links()));
    } else if (action == "get_series_info") {
        r.body = bytesOf(seriesInfoJson(catalog, id("series_id"), links(), std::time(nullptr)));
    } else if (action == "get_short_epg") {
        const auto limit = number(req.get_param_value("limit")).value_or(4);
        r.body = bytesOf(
            shortEpgJson(catalog, id("stream_id"), static_cast<int>(limit), std::time(nullptr), opt.clockOffset));
    } else {
        // An unknown action gets an empty list with status 200, not an error.
        r.body = bytesOf("[]");
    }
    return r;
}

Bytes ProviderServer::Impl::guide()
{
    return cached("guide", [&] {
        if (!opt.guide.empty())
            return opt.guide;
        // Begins one day before today, so the default of three days covers yesterday, today and
        // tomorrow. The first request fixes the day, because the result is cached from then on.
        const std::int64_t start = dayFloor(std::time(nullptr)) - 86400;
        return xmltvGuide(catalog, GuideSpec{start, opt.guideDays, opt.guideChannels, catalog.spec.seed});
    });
}

// "ts" sends the library's whole MPEG-TS clip; "m3u8" sends a playlist that moves on with the time
// since `started`. Its segments lie under /hls/, which route() serves. Other extensions are a 404,
// as is everything here when the media library is not ok.
Reply ProviderServer::Impl::liveStream(const std::string &ext)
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

// The content type follows the extension, but there are two bodies: MPEG-TS for "ts" and the MP4
// clip for the rest. A request for .mkv therefore gets MP4 bytes labelled as Matroska.
Reply ProviderServer::Impl::clip(const std::string &ext)
{
    if (!media.ok())
        return notFound();
    return Reply{200, std::string(videoType(ext)), ext == "ts" ? media.ts() : media.mp4(), false};
}

bool ProviderServer::Impl::episodeExists(std::int64_t id) const
{
    // Undoes the numbering show * 1000 + season * 50 + episode, which has to match episodeId().
    // For 12103 that is show 12, remainder 103, season 103 / 50 = 2 and episode 103 % 50 = 3. The
    // scheme has room for 49 episodes a season and 19 seasons.
    const Show *s = catalog.show(static_cast<int>(id / 1000));
    const int season = static_cast<int>(id % 1000 / 50);
    const int episode = static_cast<int>(id % 50);
    // The null check comes first, as the season and episode limits are read from the show.
    return s && season >= 1 && season <= s->seasons && episode >= 1 && episode <= episodesInSeason(catalog, *s, season);
}

Reply ProviderServer::Impl::route(const httplib::Request &req)
{
    const auto parts = splitPath(req.path);
    const std::string head = parts.empty() ? std::string() : parts[0];
    // Checks the user at `at` and the password right after it, with the length test first so that
    // short paths do not read past the end.
    const auto userOk = [&](std::size_t at) { return parts.size() > at + 1 && authorised(parts[at], parts[at + 1]); };
    if (head == "player_api.php" && parts.size() == 1)
        return playerApi(req);
    if ((head == "get.php" || head == "xmltv.php" || head == "bare.m3u") && parts.size() == 1) {
        // These three addresses carry the credentials in the query, not in the path.
        if (!authorised(req.get_param_value("username"), req.get_param_value("password")))
            return reply(401, "Unauthorized");
        // A playlist that is no player API link, with its channels in the short form.
        if (head == "bare.m3u")
            return Reply{200, "audio/x-mpegurl; charset=utf-8",
                         cached("m3u:bare", [&] { return m3uPlaylist(catalog, links(), "bare"); }), false};
        if (head == "xmltv.php")
            return Reply{200, "application/xml; charset=utf-8", guide(), false};
        // The output value is part of the cache key, because it changes the playlist; without the
        // parameter it is "ts".
        const std::string output = req.has_param("output") ? req.get_param_value("output") : "ts";
        return Reply{200, "audio/x-mpegurl; charset=utf-8",
                     cached("m3u:" + output, [&] { return m3uPlaylist(catalog, links(), output); }), false};
    }
    if (head == "epg.xml" && parts.size() == 1)
        return Reply{200, "application/xml; charset=utf-8", guide(), false};
    // Making the zipped guide calls guide(), a second cached body under its own key, so both forms
    // hold the same programmes.
    if (head == "epg.xml.gz" && parts.size() == 1)
        return Reply{200, "application/gzip", cached("guide.gz", [&] { return gzipBytes(*guide()); }), false};
    // Layout is /live/user/pass/12.ts. Credentials are checked before the id, so a wrong password
    // gives 401 even for an unknown stream.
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
    // Layout is /timeshift/user/pass/minutes/stamp/id.ts. Malformed parts give 400; a channel that
    // is unknown or keeps no archive gives 404. Minutes and stamp are checked but do not choose
    // the content, which is the same clip each time.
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
    // Free channels use the catalog's channel ids but need no credentials.
    if (head == "free" && parts.size() == 2) {
        const auto file = idAndExtension(parts[1]);
        return file && catalog.channel(static_cast<int>(file->first)) ? liveStream(file->second) : notFound();
    }
    if (head == "hls" && parts.size() == 2) {
        const auto file = idAndExtension(parts[1]);
        // A name without a number, another extension or a segment the library does not have all
        // end as a null pointer, and so as a 404.
        const Bytes seg = file && file->second == "ts" ? media.segment(file->first) : nullptr;
        return seg ? Reply{200, std::string(kTs), seg, false} : notFound();
    }
    // The variants of the master playlist: the clip's segments at two picture sizes.
    if (head == "hls" && parts.size() == 3 && (parts[1] == "low" || parts[1] == "high")) {
        const auto file = idAndExtension(parts[2]);
        const Picture picture = parts[1] == "high" ? Picture::big : Picture::small;
        const Bytes seg = file && file->second == "ts" ? media.segment(file->first, picture) : nullptr;
        return seg ? Reply{200, std::string(kTs), seg, false} : notFound();
    }
    if (head == "media" && parts.size() == 2) {
        // Cutting the five characters "clip." leaves the extension that clip() expects.
        if (parts[1] == "clip.mp4" || parts[1] == "clip.ts")
            return clip(parts[1].substr(5));
        if (parts[1] == "long.mp4")
            return media.longMp4() ? Reply{200, std::string(videoType("mp4")), media.longMp4(), false} : notFound();
        if (parts[1] == "live.m3u8")
            return liveStream("m3u8");
        if (parts[1] == "vod.m3u8" && media.ok())
            return reply(200, media.vodPlaylist("/hls/"), kHls);
        if (parts[1] == "subs.mkv")
            return media.subsMkv() ? Reply{200, std::string(videoType("mkv")), media.subsMkv(), false} : notFound();
        if ((parts[1] == "master.m3u8" || parts[1] == "vod-master.m3u8") && media.ok())
            return reply(200, masterPlaylist(parts[1] == "master.m3u8" ? "" : "vod-"), kHls);
        if ((parts[1] == "vod-low.m3u8" || parts[1] == "vod-high.m3u8") && media.ok())
            return reply(200, media.vodPlaylist(parts[1] == "vod-low.m3u8" ? "/hls/low/" : "/hls/high/"), kHls);
        if ((parts[1] == "low.m3u8" || parts[1] == "high.m3u8") && media.ok()) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
            // Dropping the five characters ".m3u8" turns "low.m3u8" into "low", so the segments
            // are asked for under /hls/low/ and the picture size stays the same through playback.
            return reply(200, media.livePlaylist(elapsed, "/hls/" + parts[1].substr(0, parts[1].size() - 5) + "/"),
                         kHls);
        }
        return notFound();
    }
    // Must stand before the general image branch, which also takes three-part paths.
    if (head == "images" && parts.size() == 3 && parts[1] == "damaged") {
        // Pictures an image view must refuse without decoding them.
        if (parts[2] == "truncated.jpg") {
            std::string whole = jpegImage(320, 480, 7);
            // Half the bytes keep a valid start but lose the end of the picture.
            whole.resize(whole.size() / 2);
            return reply(200, std::move(whole), "image/jpeg");
        }
        if (parts[2] == "huge.png")
            return reply(200, pngClaiming(50000, 50000), "image/png");
        if (parts[2] == "to-file.jpg") {
            // The answer has an empty body; the file address stands in the redirect's target
            // alone.
            Reply moved = reply(302, "");
            moved.location = "file:///etc/passwd";
            return moved;
        }
        return notFound();
    }
    if (head == "images" && parts.size() == 3) {
        const auto file = idAndExtension(parts[2]);
        if (file && file->second == "jpg") {
            // Films and series get posters, channels square logos, anything else a backdrop.
            const bool portrait = parts[1] == "movie" || parts[1] == "series";
            const bool square = parts[1] == "live";
            const int width = square ? 256 : portrait ? 400 : 1920;
            const int height = square ? 256 : portrait ? 600 : 1080;
            // The seed comes from folder and id, so an address keeps its picture, while film 7 and
            // channel 7 get different seeds.
            return reply(200, jpegImage(width, height, hashText(parts[1]) + static_cast<std::uint64_t>(file->first)),
                         "image/jpeg");
        }
        if (!file || file->second != "png")
            return notFound();
        // The PNG forms have the same proportions rules at smaller sizes: 128x128 for channels,
        // 200x300 for posters and 320x180 for the rest.
        const bool portrait = parts[1] == "movie" || parts[1] == "series";
        const bool square = parts[1] == "live";
        return reply(200,
                     pngImage(square         ? 128
                                  : portrait ? 200
                                             : 320,
                              square         ? 128
                                  : portrait ? 300
                                             : 180,
                              hashText(parts[1]) + static_cast<std::uint64_t>(file->first)),
                     "image/png");
    }
    // The size test asks for something after "/3/", and substr(3) then passes the path without
    // that prefix, "/3/movie/5" becoming "movie/5".
    if (head == "3" && req.path.size() > 3) {
        MetadataReply answer = metadataAnswer(req.path.substr(3), req.params, &catalog);
        return reply(answer.status, std::move(answer.body), kJson);
    }
    // Matches /t/p/<size>/<name>.jpg. The size part is ignored, the name seeds the picture, and
    // the body is a PNG sent as image/png despite the extension.
    if (head == "t" && parts.size() == 4 && parts[1] == "p" && parts[3].size() > 4
        && parts[3].compare(parts[3].size() - 4, 4, ".jpg") == 0)
        return reply(200, pngImage(200, 300, hashText(parts[3])), "image/png");
    if (req.path == "/api/countries.json")
        return Reply{200, std::string(kJson), cached("countries", freeCountriesJson), false};
    if (head == "iptv" && parts.size() == 3 && parts[2].size() > 4
        && parts[2].compare(parts[2].size() - 4, 4, ".m3u") == 0) {
        // "/iptv/countries/us.m3u" gives the key "us"; the size check above rules out a bare
        // ".m3u".
        const std::string key = parts[2].substr(0, parts[2].size() - 4);
        const FreeListKind kind = parts[1] == "countries" ? FreeListKind::Country
            : parts[1] == "languages"                     ? FreeListKind::Language
                                                          : FreeListKind::Category;
        // The kind above falls back to Category for unknown folders, so this check has to come
        // before it is used.
        if (parts[1] != "countries" && parts[1] != "languages" && parts[1] != "categories")
            return notFound();
        auto list = freePlaylist(catalog, kind, key, links().base);
        return list ? reply(200, std::move(*list), "audio/x-mpegurl; charset=utf-8") : notFound();
    }
    // The short live form /user/pass/id: an MPEG-TS stream like /live/user/pass/id.ts.
    if (isBareStream(parts)) {
        // Here the credentials open the path, hence index 0 where the folder forms use 1.
        if (!userOk(0))
            return reply(401, "Unauthorized");
        return catalog.channel(static_cast<int>(*number(parts[2]))) ? liveStream("ts") : notFound();
    }
    if (head == "check" && parts.size() >= 2) {
        if (parts[1] == "html")
            return reply(200, "  \n<!DOCTYPE html><html><body><p>Not a stream</p></body></html>\n",
                         "text/html; charset=utf-8");
        if (parts[1] == "empty")
            return reply(200, "", kTs);
        // A page that names no type of its own, after a few blanks.
        if (parts[1] == "doctype")
            return reply(200, "  \n<!DOCTYPE html><html><body>Sign in</body></html>\n", "application/octet-stream");
        // MPEG-TS packets with status 200, as servers that ignore ranges answer.
        if (parts[1] == "stream") {
            // 24 packets of 188 bytes, 4512 in all: the sync byte 0x47 followed by 187 filler
            // bytes that carry the packet's index.
            std::string packets;
            for (int i = 0; i < 24; ++i)
                packets += '\x47' + std::string(187, static_cast<char>(i));
            Reply whole = reply(200, std::move(packets), kTs);
            whole.whole = true;
            return whole;
        }
        // No answer at all until the client hangs up.
        if (parts[1] == "stall") {
            stall(connectionFd(req));
            return reply(200, "too late", kTs);
        }
        // The target is taken from the query, so the caller picks where the redirect leads.
        // Without `to` the request falls through to the 404.
        if (parts[1] == "redirect" && req.has_param("to")) {
            Reply moved = reply(302, "");
            moved.location = req.get_param_value("to");
            return moved;
        }
        if (parts[1] == "status" && parts.size() == 3) {
            const auto code = number(parts[2]);
            // Codes outside 200 to 599 and non-numbers fall through to the 404.
            if (code && *code >= 200 && *code <= 599)
                return reply(static_cast<int>(*code), "status " + parts[2]);
        }
    }
    return notFound();
}

} // namespace brintle::testprovider
