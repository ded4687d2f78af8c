/*
 * Holds what is shown for the active source and moves it between the states of a load: foreground
 * loading, saved copy with a refresh behind it, loaded, or failed. A caller takes a serial from
 * begin, waits for its load, asks superseded, and only then shows the outcome and calls settle.
 * Both the saved and the fresh library go through showLibrary, which replaces clients, guide
 * addresses and catalog together.
 */
#include "state/library_load.h"

#include "services/provider/combine_sources.h"
#include "services/provider/provider_url.h"
#include "services/provider/xtream_client.h"

#include <QUrl>

namespace brintle {

namespace {

bool isAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

} // namespace

LibraryLoad::LibraryLoad() : m_catalog(emptyCatalog()) {}

std::shared_ptr<XtreamClient> LibraryLoad::clientOf(const MediaItem &item) const
{
    // An item without a source name belongs to the active source. A name that is not among the
    // extra clients gives a null pointer.
    if (!item.src)
        return m_client;
    return m_extraClients.value(*item.src);
}

quint64 LibraryLoad::begin(const Source &source, bool quiet)
{
    const quint64 serial = supersede();
    // A quiet load leaves these three alone, so a saved copy on show keeps its date and its
    // refreshing mark.
    if (!quiet) {
        m_loading = true;
        m_refreshing = false;
        m_savedAt.reset();
    }
    m_loadError.reset();
    m_active = source;
    return serial;
}

void LibraryLoad::expect(const Source &source)
{
    m_active = source;
    m_loading = true;
}

void LibraryLoad::showLoaded(LoadResult main, ExtraLoads extras)
{
    // The loading flags are not touched here; they stay set until settle.
    showLibrary(std::move(main), std::move(extras.taken));
    m_extraErrors = std::move(extras.errors);
    m_savedAt.reset();
}

void LibraryLoad::showFailure(const std::exception_ptr &failure, bool quiet)
{
    if (quiet) {
        m_refreshError = failureText(failure);
    } else {
        m_loadError = failureText(failure);
        m_catalog = emptyCatalog();
    }
}

void LibraryLoad::showSaved(const Source &source, LoadResult saved, std::vector<TakenExtra> extras)
{
    // The date is read first, because saved is moved into showLibrary before m_savedAt is set.
    const std::optional<QDateTime> savedAt = saved.savedAt;
    m_active = source;
    showLibrary(std::move(saved), std::move(extras));
    m_extraErrors.clear();
    m_loadError.reset();
    m_loading = false;
    m_refreshing = true;
    m_savedAt = savedAt;
}

void LibraryLoad::settle()
{
    m_loading = false;
    m_refreshing = false;
}

void LibraryLoad::drop()
{
    supersede();
    m_active.reset();
    m_catalog = emptyCatalog();
    // The superseded activation changes nothing when it ends, so the flags have to be cleared
    // here.
    settle();
}

QCoro::Task<LibraryLoad::ExtraLoads> LibraryLoad::loadExtras(std::vector<Source> extras, LoaderOptions options)
{
    // The tasks are all created before the first is awaited, so the loads overlap. They are
    // awaited in the given order, and index i ties each result or error to its source's name,
    // whichever finishes first.
    std::vector<QCoro::Task<LoadResult>> loads;
    loads.reserve(extras.size());
    for (const Source &extra : extras)
        loads.push_back(SourceLoader::load(extra, options));
    ExtraLoads result;
    for (std::size_t i = 0; i < loads.size(); ++i) {
        std::exception_ptr failure;
        try {
            LoadResult loaded = co_await std::move(loads[i]);
            result.taken.push_back({extras[i].name, std::move(loaded)});
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            result.errors[extras[i].name] = failureText(failure);
    }
    co_return result;
}

QString LibraryLoad::failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return friendlyError(e);
    } catch (...) {
        return friendlyError(QStringLiteral("Unknown error"));
    }
}

void LibraryLoad::showLibrary(LoadResult main, std::vector<TakenExtra> extras)
{
    m_client = std::move(main.client);
    m_extraClients.clear();
    m_extraGuideUris.clear();
    std::vector<TaggedCatalog> tagged;
    tagged.reserve(extras.size());
    for (TakenExtra &extra : extras) {
        // A client's own guide address takes precedence; the catalog's guideUrl is used only for a
        // source without a client, and only if it is a full address.
        if (const auto &client = extra.result.client) {
            m_extraClients.insert(extra.name, client);
            m_extraGuideUris.append(client->xmltvUri());
        } else if (const auto &guideUrl = extra.result.catalog->guideUrl; guideUrl && isAddress(*guideUrl)) {
            m_extraGuideUris.append(*guideUrl);
        }
        // The catalog is moved only after guideUrl has been read through it.
        tagged.emplace_back(extra.name, std::move(extra.result.catalog));
    }
    m_catalog = combineSources(main.catalog, tagged);
    // Catalogs are appended, so those of several loads gather here until takeSpent empties the
    // list.
    for (TaggedCatalog &extra : tagged)
        m_spent.push_back(std::move(extra.second));
}

void LibraryLoad::adoptClient(const QString &sourceName, std::shared_ptr<XtreamClient> client)
{
    if (!client || !m_active)
        return;
    // A client is only ever replaced, never added: a source that has none stays without one, and
    // an unknown name is ignored.
    if (sourceName == m_active->name) {
        if (m_client)
            m_client = std::move(client);
    } else if (const auto extra = m_extraClients.find(sourceName); extra != m_extraClients.end()) {
        *extra = std::move(client);
    }
}

} // namespace brintle
