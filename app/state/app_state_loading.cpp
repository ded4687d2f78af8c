// AppState: activating a source and showing its library.
#include "state/app_state.h"

#include "services/diagnostics/detach.h"
#include "services/diagnostics/perf_log.h"

#include <QPointer>

#include <exception>

namespace brintle {

// Loads the source and its extras from the provider and shows them; quiet marks a refresh behind a
// library that is already on screen. Each run takes a serial, and after each wait it checks that
// this object still exists and that the serial is still current. If A is loading when B begins, A
// returns without touching what B shows.
QCoro::Task<> AppState::activate(Source source, bool quiet)
{
    QPointer<AppState> self(this);
    const quint64 serial = m_libraryLoad.begin(source, quiet);
    notify();

    LoaderOptions options = m_options.loader;
    if (quiet) {
        // The saved copy's clients never signed in, so they do not know the provider's clock
        // that catch-up addresses need: signed-in ones replace them even if the lists then fail.
        options.signedIn = [self, serial](const QString &name, const std::shared_ptr<XtreamClient> &client) {
            if (self && !self->m_libraryLoad.superseded(serial))
                self->m_libraryLoad.adoptClient(name, client);
        };
    }

    try {
        auto loadingMain = SourceLoader::load(source, options);
        LoadResult main = co_await std::move(loadingMain);
        if (!self || m_libraryLoad.superseded(serial))
            co_return;

        // Reached only once the main source has loaded: its failure throws past this point, and no
        // extras are requested.
        auto loadingExtras = LibraryLoad::loadExtras(m_sourceBook.extraSourcesOf(source), options);
        LibraryLoad::ExtraLoads extras = co_await std::move(loadingExtras);
        if (!self || m_libraryLoad.superseded(serial))
            co_return;

        m_libraryLoad.showLoaded(std::move(main), std::move(extras));
        // The guide belongs to the library just replaced, so it is reset together with it.
        m_guideBook.reset();
        // Saved only after a successful load, so a source that failed is not recorded here as the
        // active one.
        m_sourceBook.saveActive(source.name);
        PerfLog::fact(QStringLiteral("library from"), QStringLiteral("provider"));
        PerfLog::mark(quiet ? QStringLiteral("library refreshed") : QStringLiteral("library on screen"));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self || m_libraryLoad.superseded(serial))
            co_return;
        m_libraryLoad.showFailure(failure, quiet);
    }
    // Success and failure meet here. A superseded run has returned before, so it cannot settle the
    // load of the newer one.
    m_libraryLoad.settle();
    notify();
}

// Shows the saved copy and starts a refresh behind it. True means that the caller has nothing left
// to load, either because the copy is shown or because another activation took over. False means
// that the main source has no saved copy.
QCoro::Task<bool> AppState::activateFromSaved(Source source)
{
    QPointer<AppState> self(this);
    const quint64 serial = m_libraryLoad.supersede();
    auto reading = SourceLoader::fromCache(source, m_options.loader);
    std::optional<LoadResult> saved = co_await std::move(reading);
    // Superseded: another activation took over, so there is nothing left to start.
    if (!self || m_libraryLoad.superseded(serial))
        co_return true;
    if (!saved)
        co_return false;

    std::vector<LibraryLoad::TakenExtra> taken;
    for (const Source &extra : m_sourceBook.extraSourcesOf(source)) {
        auto readingExtra = SourceLoader::fromCache(extra, m_options.loader);
        std::optional<LoadResult> extraSaved = co_await std::move(readingExtra);
        if (!self || m_libraryLoad.superseded(serial))
            co_return true;
        // An extra without a saved copy is left out for now; the refresh started below loads the
        // extras again.
        if (extraSaved)
            taken.push_back({extra.name, std::move(*extraSaved)});
    }

    // Taken out first, because the call below moves the result away.
    const std::optional<QDateTime> savedAt = saved->savedAt;
    m_libraryLoad.showSaved(source, std::move(*saved), std::move(taken));
    m_guideBook.reset();

    // Whole minutes, by integer division: 150 seconds give 2.
    const QString age =
        savedAt ? QString::number(savedAt->secsTo(now()) / 60) + QStringLiteral(" min old") : QStringLiteral("demo");
    PerfLog::fact(QStringLiteral("library shown from"), QStringLiteral("saved copy (") + age + QLatin1Char(')'));
    PerfLog::mark(QStringLiteral("library on screen"));
    notify();
    // Detached, so the caller is done as soon as the saved library is shown and does not wait for
    // the provider. It starts after notify(), which has announced the saved library by then.
    detach(refresh(std::move(source)), QStringLiteral("library refresh"));
    co_return true;
}

QCoro::Task<> AppState::refresh(Source source)
{
    // Cleared before the new attempt, so an earlier failure does not linger beside it.
    m_libraryLoad.clearRefreshError();
    auto activating = activate(std::move(source), true);
    co_await std::move(activating);
}

// Tries the saved copy first and falls back to a full, non-quiet activation only when there is
// none. With a copy shown, activateFromSaved() has already started the refresh, and a second load
// here would supersede it.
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
