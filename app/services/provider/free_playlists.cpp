/*
 * Offers public channel lists and turns the chosen ones into a single catalog. FreePlaylists
 * builds its language, category and fallback country lists in the constructor and hands them out
 * as shared read-only lists; a fresh country list can be fetched from the index.
 * loadMergedPlaylists takes playlist addresses such as those lists hold, downloads them in
 * batches, has the bodies parsed on worker threads and gives the catalogs to mergeCatalogs. A
 * failed download costs just that one playlist as long as another loads.
 */
#include "services/provider/free_playlists.h"

#include "services/net/http_client.h"
#include "services/net/net_config.h"
#include "services/net/redact.h"
#include "services/provider/m3u_parser.h"
#include "services/provider/provider_error.h"
#include "services/provider/provider_url.h"

#include <nlohmann/json.hpp>

#include <QCoroFuture>
#include <QLoggingCategory>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcFreePlaylists, "brintle.playlists", QtInfoMsg)

namespace brintle {

namespace {

// The order of the two texts depends on the table: countries put the name first, languages and
// categories put the code or id first.
struct Pair {
    const char *first;
    const char *second;
};

constexpr Pair kFallbackCountries[] = {
    {"United States", "US"}, {"United Kingdom", "GB"}, {"Canada", "CA"}, {"Australia", "AU"},
    {"Spain", "ES"},         {"Mexico", "MX"},         {"France", "FR"}, {"Germany", "DE"},
    {"Italy", "IT"},         {"Brazil", "BR"},         {"India", "IN"},  {"Turkey", "TR"},
};

constexpr Pair kLanguages[] = {
    {"eng", "English"},   {"spa", "Spanish"},    {"fra", "French"},  {"deu", "German"},     {"por", "Portuguese"},
    {"ita", "Italian"},   {"nld", "Dutch"},      {"rus", "Russian"}, {"ukr", "Ukrainian"},  {"pol", "Polish"},
    {"tur", "Turkish"},   {"ara", "Arabic"},     {"heb", "Hebrew"},  {"fas", "Persian"},    {"hin", "Hindi"},
    {"ben", "Bengali"},   {"urd", "Urdu"},       {"tam", "Tamil"},   {"zho", "Chinese"},    {"jpn", "Japanese"},
    {"kor", "Korean"},    {"vie", "Vietnamese"}, {"tha", "Thai"},    {"ind", "Indonesian"}, {"swe", "Swedish"},
    {"nor", "Norwegian"}, {"dan", "Danish"},     {"fin", "Finnish"}, {"ell", "Greek"},      {"ron", "Romanian"},
    {"hun", "Hungarian"}, {"ces", "Czech"},      {"srp", "Serbian"}, {"hrv", "Croatian"},   {"bul", "Bulgarian"},
};

constexpr Pair kCategories[] = {
    {"news", "News"},
    {"sports", "Sports"},
    {"movies", "Movies"},
    {"series", "Series"},
    {"entertainment", "Entertainment"},
    {"kids", "Kids"},
    {"animation", "Animation"},
    {"family", "Family"},
    {"comedy", "Comedy"},
    {"documentary", "Documentary"},
    {"music", "Music"},
    {"culture", "Culture"},
    {"education", "Education"},
    {"science", "Science"},
    {"lifestyle", "Lifestyle"},
    {"cooking", "Cooking"},
    {"travel", "Travel"},
    {"outdoor", "Outdoor"},
    {"classic", "Classic"},
    {"business", "Business"},
    {"weather", "Weather"},
    {"legislative", "Government and parliament"},
    {"public", "Public service"},
    {"religious", "Religious"},
    {"auto", "Auto"},
    {"shop", "Shopping"},
    {"relax", "Relax"},
    {"general", "General"},
};

// Freezes a list behind a pointer to const, so callers and running tasks can hold the same list
// without copying it.
FreeListsPtr share(FreeLists lists)
{
    return std::make_shared<const FreeLists>(std::move(lists));
}

} // namespace

// m_index has to be set before the body runs, because the address of each list built here starts
// with it.
FreePlaylists::FreePlaylists(QString index) : m_index(std::move(index))
{
    nlohmann::json fallback = nlohmann::json::array();
    // nlohmann turns a braced list of pairs that start with text into an object, which is the form
    // freeCountriesFrom looks for. Using that function here gives the built-in countries the same
    // ids, addresses and order as fetched ones.
    for (const auto &[name, code] : kFallbackCountries)
        fallback.push_back({{"name", name}, {"code", code}});
    m_fallback = share(freeCountriesFrom(fallback));

    FreeLists languages;
    for (const auto &[code, name] : kLanguages) {
        const QString n = QString::fromLatin1(name);
        // "eng" gives the id "lang-eng" and an address ending in "/iptv/languages/eng.m3u".
        languages.push_back(
            {QStringLiteral("lang-") + QLatin1String(code), n, QStringLiteral("Free channels in ") + n,
             m_index + QStringLiteral("/iptv/languages/") + QLatin1String(code) + QStringLiteral(".m3u"), false});
    }
    m_languages = share(std::move(languages));

    FreeLists categories;
    for (const auto &[id, name] : kCategories) {
        const QString n = QString::fromLatin1(name);
        categories.push_back(
            {QStringLiteral("cat-") + QLatin1String(id), n, QStringLiteral("Free channels tagged ") + n.toLower(),
             m_index + QStringLiteral("/iptv/categories/") + QLatin1String(id) + QStringLiteral(".m3u"), false});
    }
    m_categories = share(std::move(categories));
}

QString FreePlaylists::defaultIndex()
{
    return QStringLiteral("https://iptv-org.github.io");
}

FreeLists FreePlaylists::freeCountriesFrom(const nlohmann::json &value) const
{
    FreeLists lists;
    if (!value.is_array())
        return lists;
    for (const auto &entry : value) {
        // A malformed entry is skipped on its own, so it does not cost the rest of the list.
        if (!entry.is_object())
            continue;
        const auto name = entry.find("name");
        const auto code = entry.find("code");
        if (name == entry.end() || code == entry.end() || !name->is_string() || !code->is_string())
            continue;
        const QString n = QString::fromStdString(name->get<std::string>());
        const QString c = QString::fromStdString(code->get<std::string>()).toLower();
        // The United Kingdom's file goes by another code than its entry: "GB" gives the id
        // "country-gb" but the file "uk.m3u".
        const QString file = c == QLatin1String("gb") ? QStringLiteral("uk") : c;
        lists.push_back({QStringLiteral("country-") + c, n, QStringLiteral("Free channels from ") + n,
                         m_index + QStringLiteral("/iptv/countries/") + file + QStringLiteral(".m3u"), false});
    }
    // By character codes, so upper case sorts before lower case.
    std::stable_sort(lists.begin(), lists.end(), [](const FreeList &a, const FreeList &b) {
        // The sort is stable, so entries with equal names keep their input order.
        return QStringView(a.name).compare(QStringView(b.name), Qt::CaseSensitive) < 0;
    });
    return lists;
}

// After the wait, freeCountriesFrom still reads m_index, so this object must outlive the task as
// well.
QCoro::Task<FreeListsPtr> FreePlaylists::loadFreeCountries(HttpClient *client, std::chrono::milliseconds limit) const
{
    HttpClient &http = client ? *client : appHttp();
    const QString url = m_index + QStringLiteral("/api/countries.json");
    FreeListsPtr fallback = m_fallback;
    std::optional<FreeLists> lists;
    // Network errors and JSON parse errors both end in the catch below, which leaves `lists` unset
    // and so leads to the fallback.
    try {
        const HttpResponse response = co_await http.get(url, limit);
        if (response.status == 200) {
            // Strict UTF-8: nlohmann rejects malformed bytes.
            lists = freeCountriesFrom(
                nlohmann::json::parse(response.body.constData(), response.body.constData() + response.body.size()));
        } else {
            qCInfo(lcFreePlaylists) << "countries list answered" << response.status;
        }
    } catch (const std::exception &e) {
        qCInfo(lcFreePlaylists) << "countries list failed:" << redactSecrets(QString::fromUtf8(e.what()));
    }
    // A valid answer without one usable country counts as a failure too, so the screen is not left
    // with an empty list.
    if (lists && !lists->empty())
        co_return share(std::move(*lists));
    co_return fallback;
}

QString freeSourceName(const FreeLists &chosen)
{
    if (chosen.size() == 1)
        return QStringLiteral("Free: ") + chosen.front().name;
    return QStringLiteral("Free channels (%1 lists)").arg(chosen.size());
}

// The parameters are taken by value because the coroutine reads them after it has been suspended,
// when a caller's temporaries may be gone.
QCoro::Task<CatalogPtr> loadMergedPlaylists(QStringList urls, MergedPlaylistOptions options)
{
    HttpClient &http = options.client ? *options.client : appHttp();
    const HttpHeaders headers = NetConfig::headers();
    std::vector<CatalogPtr> loaded;
    std::exception_ptr firstFailure;
    // Keeps the first failure and ignores later ones. Downloads are awaited in address order, so
    // within a batch this is the first in the list, whichever failed soonest.
    const auto fail = [&](std::exception_ptr failure) {
        if (!firstFailure)
            firstFailure = std::move(failure);
    };

    // With 14 addresses the batches cover indexes 0 to 5, 6 to 11 and 12 to 13. A batch is
    // downloaded and parsed in full before the next begins, which limits how many bodies are held
    // at once.
    for (qsizetype start = 0; start < urls.size(); start += MergedPlaylistOptions::kBatchSize) {
        const qsizetype end = std::min(urls.size(), start + MergedPlaylistOptions::kBatchSize);
        // Tasks start at once, so the batch downloads together; results are taken in order.
        std::vector<QCoro::Task<HttpResponse>> batch;
        for (qsizetype i = start; i < end; ++i) {
            HttpRequest request;
            request.url = urls[i];
            request.headers = headers;
            request.maxBodyBytes = kBodyCapList;
            setProgressLimits(request, options.limit);
            batch.push_back(http.send(std::move(request)));
        }
        std::vector<QFuture<CatalogPtr>> parses;
        for (auto &task : batch) {
            // The try is inside the loop so that one failed download leaves the others in the
            // batch to be collected.
            try {
                HttpResponse response = co_await std::move(task);
                if (response.status != 200) {
                    fail(
                        std::make_exception_ptr(ProviderError("Playlist returned " + std::to_string(response.status))));
                    continue;
                }
                // Throws for a web page sent in place of a playlist, which then counts as this
                // address's failure. It has to run before the body is moved into the parse job.
                checkPlaylistBody(response.body);
                // Large playlists take long to parse: keep that off the calling thread.
                parses.push_back(QtConcurrent::run(m3uParseJob(std::move(response.body))));
            } catch (...) {
                fail(std::current_exception());
            }
        }
        // Parses already run while later downloads are awaited. Collecting them in the order they
        // were started keeps `loaded` in address order, with failed ones left out.
        for (auto &parse : parses)
            loaded.push_back(co_await parse);
    }

    // Also reached with no addresses at all; there is then no first failure, and the message stops
    // after "None of the 0 playlists could be loaded."
    if (loaded.empty()) {
        std::string message = "None of the " + std::to_string(urls.size()) + " playlists could be loaded.";
        if (firstFailure) {
            // An exception_ptr can be read only by rethrowing it. Something that is not a
            // std::exception adds nothing to the message.
            try {
                std::rethrow_exception(firstFailure);
            } catch (const std::exception &e) {
                message += " " + friendlyError(e).toStdString();
            } catch (...) {}
        }
        throw ProviderError(message);
    }
    co_return mergeCatalogs(loaded);
}

// The first catalog to hold an address wins, so the order of `catalogs` matters. `seen` is shared
// by live and movies, so an address kept as a channel is not added again as a film.
CatalogPtr mergeCatalogs(const std::vector<CatalogPtr> &catalogs)
{
    QSet<QString> seen;
    MediaList live, movies;
    for (std::size_t i = 0; i < catalogs.size(); ++i) {
        // The number is the position in `catalogs`, not in the address list: if the first of three
        // playlists failed, the second one's item "5" becomes "0-5".
        const QString prefix = QString::number(i) + QLatin1Char('-');
        const auto take = [&](const MediaList &items, MediaList &into) {
            for (const MediaItemPtr &item : items) {
                // Without an address the prefixed id stands in, so such items are never taken for
                // duplicates of another catalog's.
                const QString identity = item->url ? *item->url : prefix + item->id;
                if (seen.contains(identity))
                    continue;
                seen.insert(identity);
                MediaItem copy = *item;
                copy.id = prefix + item->id;
                copy.arch = 0;
                copy.src.reset();
                into.push_back(makeItem(std::move(copy)));
            }
        };
        take(*catalogs[i]->live, live);
        take(*catalogs[i]->movies, movies);
    }

    // Keeps a category only if a surviving item uses it, so one whose items were all dropped as
    // duplicates disappears. Ids are not prefixed here: the M3U parser uses the group title as id,
    // so "News" from two playlists becomes one category.
    const auto categories = [&](CategoryListPtr Catalog::*list, const MediaList &items) {
        QSet<QString> used, taken;
        for (const MediaItemPtr &item : items)
            used.insert(item->cat);
        CategoryList out;
        for (const CatalogPtr &catalog : catalogs) {
            for (const Category &category : *((*catalog).*list)) {
                if (used.contains(category.id) && !taken.contains(category.id)) {
                    taken.insert(category.id);
                    out.push_back(category);
                }
            }
        }
        return out;
    };

    // The first catalog with a guide address supplies it; guides are not combined.
    std::optional<QString> guide;
    for (const CatalogPtr &catalog : catalogs) {
        if (catalog->guideUrl) {
            guide = catalog->guideUrl;
            break;
        }
    }
    // Both lists are built before the return because they read live and movies, which are moved
    // away there, and the order in which arguments are evaluated is not fixed.
    CategoryList liveCategories = categories(&Catalog::liveCategories, live);
    CategoryList movieCategories = categories(&Catalog::movieCategories, movies);
    return makeCatalog(std::move(liveCategories), std::move(movieCategories), {}, std::move(live), std::move(movies),
                       {}, std::move(guide));
}

} // namespace brintle
