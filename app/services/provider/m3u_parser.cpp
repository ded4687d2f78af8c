#include "services/provider/m3u_parser.h"

#include "l10n/added_texts.h"
#include "services/memory/heap_growth.h"
#include "services/provider/provider_error.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace brintle {

namespace {

using View = std::string_view;

// Multi-byte UTF-8 forms of the white space a trim removes, the byte-order mark included.
constexpr std::array<View, 16> kWideSpaces = {"\xEF\xBB\xBF", "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80",
                                              "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
                                              "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
                                              "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xAF", "\xE3\x80\x80"};
constexpr std::array<View, 3> kMoreWideSpaces = {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x81\x9F"};

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t wideSpaceAtStart(View s)
{
    if (s.empty() || static_cast<unsigned char>(s.front()) < 0xC2)
        return 0;
    for (const View w : kWideSpaces)
        if (s.starts_with(w))
            return w.size();
    for (const View w : kMoreWideSpaces)
        if (s.starts_with(w))
            return w.size();
    return 0;
}

std::size_t wideSpaceAtEnd(View s)
{
    if (s.empty() || static_cast<unsigned char>(s.back()) < 0x80)
        return 0;
    for (const View w : kWideSpaces)
        if (s.ends_with(w))
            return w.size();
    for (const View w : kMoreWideSpaces)
        if (s.ends_with(w))
            return w.size();
    return 0;
}

View trim(View s)
{
    for (;;) {
        if (!s.empty() && isAsciiSpace(s.front())) {
            s.remove_prefix(1);
        } else if (const std::size_t n = wideSpaceAtStart(s)) {
            s.remove_prefix(n);
        } else {
            break;
        }
    }
    for (;;) {
        if (!s.empty() && isAsciiSpace(s.back())) {
            s.remove_suffix(1);
        } else if (const std::size_t n = wideSpaceAtEnd(s)) {
            s.remove_suffix(n);
        } else {
            break;
        }
    }
    return s;
}

QString text(View s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Every name="value" in the line, left to right; a value holds no double quote.
template<typename OnAttribute>
void scanAttributes(View s, OnAttribute onAttribute)
{
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        if (!isNameChar(s[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < n && isNameChar(s[j]))
            ++j;
        if (j + 1 < n && s[j] == '=' && s[j + 1] == '"') {
            const std::size_t close = s.find('"', j + 2);
            if (close != View::npos) {
                onAttribute(s.substr(i, j - i), s.substr(j + 2, close - j - 2));
                i = close + 1;
                continue;
            }
        }
        i = j;
    }
}

struct Optional {
    View value;
    bool present = false;
    void set(View v)
    {
        value = v;
        present = true;
    }
};

// What the last information line said about the next entry.
struct EntryAttributes {
    Optional name, logo, id, group;
};

struct Group {
    QString title;
    bool live = false;
    bool movie = false;
};

const char *headerFor(View option)
{
    if (option == "http-referrer" || option == "http-referer")
        return "Referer";
    if (option == "http-user-agent")
        return "User-Agent";
    if (option == "http-origin")
        return "Origin";
    return nullptr;
}

// A value with a control character could end the header line it is written into and start
// another header or request, so it is dropped.
bool isSafeHeaderValue(View value)
{
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

void setHeader(HeaderList &headers, const QString &name, const QString &value)
{
    for (auto &header : headers) {
        if (header.first == name) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

std::optional<QString> optionalText(const Optional &o)
{
    return o.present ? std::optional<QString>(text(o.value)) : std::nullopt;
}

} // namespace

namespace {

// What one run of lines gives: its items in order, still without their ids (which count from
// the start of the whole playlist), and its groups, whose indexes are local to the run.
struct Scan {
    std::vector<std::shared_ptr<MediaItem>> items;
    std::vector<std::size_t> numbered; // items without a title, named "Channel <number>" once numbered
    std::size_t movies = 0;
    std::vector<std::string> groupNames; // copies: the bytes may be let go once the run is read
    std::vector<QString> groupTitles;
    std::vector<std::pair<bool, bool>> groupKinds; // live, movie
    std::optional<QString> guide;
};

// Reads one line; answers it trimmed and moves `pos` past it. A CR ends a line as a LF does
// (some servers write CR alone); the CR of a CR LF pair ends nothing of its own.
View nextLine(View all, std::size_t &pos)
{
    const std::size_t feed = all.find('\n', pos);
    const std::size_t lineEnd = feed == View::npos ? all.size() : feed;
    const View raw = all.substr(pos, lineEnd - pos);
    if (const std::size_t cr = raw.find('\r'); cr != View::npos && cr + 1 < raw.size()) {
        pos += cr + 1;
        return trim(raw.substr(0, cr));
    }
    pos = feed == View::npos ? all.size() : feed + 1;
    return trim(raw);
}

enum class Utf16 { none, littleEndian, bigEndian };

Utf16 utf16Mark(QByteArrayView bytes)
{
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return Utf16::littleEndian;
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return Utf16::bigEndian;
    return Utf16::none;
}

bool isAddressLine(View line)
{
    return !line.empty() && line.front() != '#';
}

// Group names by their bytes, looked up without a copy of the line's view.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(View name) const { return std::hash<View>{}(name); }
};
using GroupIndex = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;

// Reads the lines, telling `bytesRead` of what it is done with about every megabyte: nothing
// read before an address line is looked at again after it.
Scan scanLines(View all, const BytesRead &bytesRead)
{
    constexpr std::size_t kReportEvery = 1 << 20;
    Scan scan;
    EntryAttributes attributes;
    View title;
    bool numbered = false;
    HeaderList headers;
    GroupIndex groupIndex;
    std::size_t reported = 0;
    const auto report = [&](std::size_t upTo) {
        if (bytesRead && upTo > reported)
            bytesRead(QByteArrayView(all.data() + reported, qsizetype(upTo - reported)));
        reported = upTo;
    };

    std::size_t pos = 0;
    while (pos < all.size()) {
        const View line = nextLine(all, pos);
        if (line.empty())
            continue;

        if (line.front() == '#') {
            if (line.starts_with("#EXTINF")) {
                attributes = {};
                scanAttributes(line, [&](View name, View value) {
                    if (name == "tvg-name")
                        attributes.name.set(value);
                    else if (name == "tvg-logo")
                        attributes.logo.set(value);
                    else if (name == "tvg-id")
                        attributes.id.set(value);
                    else if (name == "group-title")
                        attributes.group.set(value);
                });
                View after;
                bool quoted = false;
                for (std::size_t i = 0; i < line.size(); ++i) {
                    if (line[i] == '"') {
                        quoted = !quoted;
                    } else if (line[i] == ',' && !quoted) {
                        after = trim(line.substr(i + 1));
                        break;
                    }
                }
                title = !after.empty() ? after : attributes.name.value;
                numbered = after.empty() && !attributes.name.present;
            } else if (line.starts_with("#EXTVLCOPT:")) {
                const std::size_t eq = line.find('=');
                if (eq == View::npos)
                    continue;
                std::string option(trim(line.substr(11, eq - 11)));
                for (char &c : option)
                    c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
                const char *header = headerFor(option);
                const View value = trim(line.substr(eq + 1));
                if (header && !value.empty() && isSafeHeaderValue(value))
                    setHeader(headers, QString::fromLatin1(header), text(value));
            } else if (line.starts_with("#EXTM3U")) {
                Optional urlTvg, xTvgUrl;
                scanAttributes(line, [&](View name, View value) {
                    if (name == "url-tvg")
                        urlTvg.set(value);
                    else if (name == "x-tvg-url")
                        xTvgUrl.set(value);
                });
                View g = urlTvg.present ? urlTvg.value : xTvgUrl.present ? xTvgUrl.value : View();
                g = trim(g.substr(0, g.find(',')));
                if (!g.empty())
                    scan.guide = text(g);
            }
            continue;
        }

        // An address line completes the entry. Decoding and allocating the item here, on the
        // run's own thread, is most of the work on a large playlist.
        View groupName = attributes.group.present ? trim(attributes.group.value) : View();
        if (groupName.empty())
            groupName = "Other";
        auto slot = groupIndex.find(groupName);
        if (slot == groupIndex.end()) {
            slot = groupIndex.emplace(std::string(groupName), scan.groupNames.size()).first;
            scan.groupNames.emplace_back(groupName);
            scan.groupTitles.push_back(groupName == "Other" ? QStringLiteral("Other") : text(groupName));
            scan.groupKinds.emplace_back(false, false);
        }
        const bool isMovie = line.find("/movie/") != View::npos || line.find("/series/") != View::npos;
        (isMovie ? scan.groupKinds[slot->second].second : scan.groupKinds[slot->second].first) = true;
        scan.movies += isMovie ? 1 : 0;

        auto item = std::make_shared<MediaItem>();
        if (numbered)
            scan.numbered.push_back(scan.items.size());
        else
            item->name = text(title);
        item->kind = isMovie ? MediaKind::movie : MediaKind::live;
        item->url = text(line);
        item->poster = optionalText(attributes.logo);
        item->cat = scan.groupTitles[slot->second];
        item->epg = optionalText(attributes.id);
        if (!headers.isEmpty())
            item->hdr = std::move(headers);
        scan.items.push_back(std::move(item));

        attributes = {};
        headers = {};
        title = {};
        numbered = false;
        if (pos - reported >= kReportEvery)
            report(pos);
    }
    report(all.size());
    return scan;
}

// Cuts the playlist into about `parts` runs of lines. A run ends just after an address
// line, where nothing said before carries over to the next entry, so the runs can be read
// apart and give what one reading would.
std::vector<View> playlistParts(View all, std::size_t parts)
{
    std::vector<View> runs;
    std::size_t begin = 0;
    for (std::size_t i = 1; i < parts; ++i) {
        std::size_t pos = std::max(begin, all.size() / parts * i);
        const std::size_t feed = all.find('\n', pos);
        if (feed == View::npos)
            break;
        pos = feed + 1;
        while (pos < all.size() && !isAddressLine(nextLine(all, pos))) {}
        if (pos >= all.size())
            break;
        runs.push_back(all.substr(begin, pos - begin));
        begin = pos;
    }
    runs.push_back(all.substr(begin));
    return runs;
}

// Runs `work(i)` for each run, the first on this thread and the others on threads of their own.
template<typename Work>
void eachRun(std::size_t runs, Work work)
{
    std::vector<std::thread> workers;
    workers.reserve(runs);
    for (std::size_t i = 1; i < runs; ++i)
        workers.emplace_back(work, i);
    work(std::size_t(0));
    for (auto &worker : workers)
        worker.join();
}

// Large playlists are read in runs of lines on a few threads; the runs then take their place
// in order, so the result is what one reading in order gives.
std::vector<Scan> scanPlaylist(View all, const BytesRead &bytesRead)
{
    constexpr std::size_t kBytesPerPart = 4 << 20;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts = std::min({cores, std::size_t{8}, all.size() / kBytesPerPart + 1});
    const std::vector<View> runs = playlistParts(all, parts);
    std::vector<Scan> scans(runs.size());
    eachRun(runs.size(), [&](std::size_t i) { scans[i] = scanLines(runs[i], bytesRead); });

    // Ids and the names of untitled entries count from the start of the whole playlist.
    std::vector<std::size_t> firstNumber(scans.size(), 0);
    for (std::size_t r = 1; r < scans.size(); ++r)
        firstNumber[r] = firstNumber[r - 1] + scans[r - 1].items.size();
    eachRun(scans.size(), [&](std::size_t r) {
        Scan &scan = scans[r];
        for (std::size_t i = 0; i < scan.items.size(); ++i)
            scan.items[i]->id = QString::number(firstNumber[r] + i);
        for (const std::size_t i : scan.numbered)
            scan.items[i]->name = QStringLiteral("Channel ") + QString::number(firstNumber[r] + i + 1);
    });
    return scans;
}

} // namespace

void checkPlaylistBody(QByteArrayView bytes)
{
    qsizetype at = 0;
    if (utf16Mark(bytes) != Utf16::none) {
        // The mark's encoding puts '<' in one of the first two bytes of each unit.
        for (at = 2; at + 1 < bytes.size(); at += 2) {
            const char unit = utf16Mark(bytes) == Utf16::littleEndian ? bytes[at] : bytes[at + 1];
            const char other = utf16Mark(bytes) == Utf16::littleEndian ? bytes[at + 1] : bytes[at];
            if (other != 0 || !isAsciiSpace(unit)) {
                if (other == 0 && unit == '<')
                    throw ProviderError(kPlaylistIsWebPage);
                return;
            }
        }
        return;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        at = 3;
    while (at < bytes.size() && isAsciiSpace(bytes[at]))
        ++at;
    if (at < bytes.size() && bytes[at] == '<')
        throw ProviderError(kPlaylistIsWebPage);
}

CatalogPtr parseM3uUtf8(QByteArrayView bytes, const BytesRead &bytesRead)
{
    QByteArray decoded;
    BytesRead readPart = bytesRead;
    if (const Utf16 mark = utf16Mark(bytes); mark != Utf16::none) {
        QStringDecoder decoder(mark == Utf16::littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        decoded = QString(decoder.decode(bytes.sliced(2))).toUtf8();
        if (bytesRead)
            bytesRead(bytes); // read whole just now; the rest reads our own copy
        readPart = {};
        bytes = decoded;
    }
    const HeapGrowth largeHeap(bytes.size());
    std::vector<Scan> scans = scanPlaylist(View(bytes.data(), static_cast<std::size_t>(bytes.size())), readPart);

    // A group is a category of each kind it holds, in the order the playlist first names it.
    std::vector<Group> groups;
    std::unordered_map<View, std::size_t> groupIndex;
    std::size_t movieCount = 0, total = 0;
    std::optional<QString> guide;
    for (const Scan &scan : scans) {
        for (std::size_t g = 0; g < scan.groupNames.size(); ++g) {
            auto [slot, added] = groupIndex.try_emplace(scan.groupNames[g], groups.size());
            if (added)
                groups.push_back({scan.groupTitles[g], false, false});
            groups[slot->second].live |= scan.groupKinds[g].first;
            groups[slot->second].movie |= scan.groupKinds[g].second;
        }
        total += scan.items.size();
        movieCount += scan.movies;
        if (scan.guide)
            guide = scan.guide;
    }

    MediaList live, movies;
    live.reserve(total - movieCount);
    movies.reserve(movieCount);
    for (Scan &scan : scans) {
        for (auto &item : scan.items)
            (item->kind == MediaKind::movie ? movies : live).push_back(std::move(item));
        std::vector<std::shared_ptr<MediaItem>>().swap(scan.items);
    }

    CategoryList liveCategories, movieCategories;
    for (const Group &g : groups) {
        if (g.live)
            liveCategories.push_back({g.title, g.title});
        if (g.movie)
            movieCategories.push_back({g.title, g.title});
    }
    return makeCatalog(std::move(liveCategories), std::move(movieCategories), {}, std::move(live), std::move(movies),
                       {}, std::move(guide));
}

CatalogPtr parseM3u(const QString &text)
{
    return parseM3uUtf8(text.toUtf8());
}

} // namespace brintle
