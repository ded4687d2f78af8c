// AppState: activating a source and showing its library.
#include "state/app_state.h"

#include "services/provider/combine_sources.h"
#include "services/diagnostics/perf_log.h"
#include "services/provider/provider_url.h"
#include "services/provider/xtream_client.h"
#include "services/diagnostics/detach.h"

#include <QPointer>
#include <QUrl>

#include <exception>

namespace brintle {

namespace {

QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return friendlyError(e);
    } catch (...) {
        return friendlyError(QStringLiteral("Unknown error"));
    }
}

bool isAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

} // namespace

void AppState::showLibrary(LoadResult main, std::vector<TakenExtra> extras)
{
    m_client = std::move(main.client);
    m_extraClients.clear();
    m_extraGuideUris.clear();
    std::vector<TaggedCatalog> tagged;
    tagged.reserve(extras.size());
    for (TakenExtra &extra : extras) {
        if (const auto &client = extra.result.client) {
            m_extraClients.insert(extra.name, client);
            m_extraGuideUris.append(client->xmltvUri());
        } else if (const auto &guideUrl = extra.result.catalog->guideUrl; guideUrl && isAddress(*guideUrl)) {
            m_extraGuideUris.append(*guideUrl);
        }
        tagged.emplace_back(extra.name, std::move(extra.result.catalog));
    }
    m_catalog = combineSources(main.catalog, tagged);
    // A new library's guide is loaded again when it is first wanted.
    m_guideLoaded = false;
    m_guide = emptyXmltv();
}

QCoro::Task<> AppState::activate(Source source, bool quiet)
{
    QPointer<AppState> self(this);
    const quint64 serial = supersede();
    if (!quiet) {
        m_loading = true;
        m_refreshing = false;
        m_savedAt.reset();
    }
    m_loadError.reset();
    m_active = source;
    notify();

    try {
        auto loadingMain = SourceLoader::load(source, m_options.loader);
        LoadResult main = co_await std::move(loadingMain);
        if (!self || superseded(serial))
            co_return;

        // All extra sources load at once; one that fails only fails itself.
        const std::vector<Source> extraSources = m_sourceBook.extraSourcesOf(source);
        std::vector<QCoro::Task<LoadResult>> loads;
        loads.reserve(extraSources.size());
        for (const Source &extra : extraSources)
            loads.push_back(SourceLoader::load(extra, m_options.loader));
        std::vector<TakenExtra> taken;
        std::map<QString, QString> errors;
        for (std::size_t i = 0; i < loads.size(); ++i) {
            std::exception_ptr failure;
            try {
                LoadResult result = co_await std::move(loads[i]);
                taken.push_back({extraSources[i].name, std::move(result)});
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure)
                errors[extraSources[i].name] = failureText(failure);
        }
        if (!self || superseded(serial))
            co_return;

        showLibrary(std::move(main), std::move(taken));
        m_extraErrors = std::move(errors);
        m_savedAt.reset();
        m_sourceBook.saveActive(source.name);
        PerfLog::fact(QStringLiteral("library from"), QStringLiteral("provider"));
        PerfLog::mark(quiet ? QStringLiteral("library refreshed") : QStringLiteral("library on screen"));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self || superseded(serial))
            co_return;
        if (quiet) {
            m_refreshError = failureText(failure);
        } else {
            m_loadError = failureText(failure);
            m_catalog = emptyCatalog();
        }
    }
    m_loading = false;
    m_refreshing = false;
    notify();
}

QCoro::Task<bool> AppState::activateFromSaved(Source source)
{
    QPointer<AppState> self(this);
    const quint64 serial = supersede();
    auto reading = SourceLoader::fromCache(source, m_options.loader);
    std::optional<LoadResult> saved = co_await std::move(reading);
    // Superseded: another activation took over, so there is nothing left to start.
    if (!self || superseded(serial))
        co_return true;
    if (!saved)
        co_return false;

    std::vector<TakenExtra> taken;
    for (const Source &extra : m_sourceBook.extraSourcesOf(source)) {
        auto readingExtra = SourceLoader::fromCache(extra, m_options.loader);
        std::optional<LoadResult> extraSaved = co_await std::move(readingExtra);
        if (!self || superseded(serial))
            co_return true;
        if (extraSaved)
            taken.push_back({extra.name, std::move(*extraSaved)});
    }

    const std::optional<QDateTime> savedAt = saved->savedAt;
    m_active = source;
    showLibrary(std::move(*saved), std::move(taken));
    m_extraErrors.clear();
    m_loadError.reset();
    m_loading = false;
    m_refreshing = true;
    m_savedAt = savedAt;

    const QString age = savedAt ? QString::number(savedAt->secsTo(now()) / 60) + QStringLiteral(" min old")
                                : QStringLiteral("demo");
    PerfLog::fact(QStringLiteral("library shown from"), QStringLiteral("saved copy (") + age + QLatin1Char(')'));
    PerfLog::mark(QStringLiteral("library on screen"));
    notify();
    detach(refresh(std::move(source)), QStringLiteral("library refresh"));
    co_return true;
}

QCoro::Task<> AppState::refresh(Source source)
{
    m_refreshError.reset();
    auto activating = activate(std::move(source), true);
    co_await std::move(activating);
}

QCoro::Task<> AppState::startActivation(Source source)
{
    QPointer<AppState> self(this);
    auto fromSaved = activateFromSaved(source);
    const bool shown = co_await std::move(fromSaved);
    if (shown || !self)
        co_return;
    auto activating = activate(std::move(source));
    co_await std::move(activating);
}

} // namespace brintle
