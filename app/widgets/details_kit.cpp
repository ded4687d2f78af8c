/*
 * Prepares what the details of a title show: merged metadata, initials, fact rows, shelf columns
 * and trailer links. loadDetails collects two lookups into one result, while the layout and text
 * helpers are plain calculations without state. Trailers turns a key into an address and hands it
 * to a launcher. DetailsKit offers these helpers to QML, converting between variants and typed
 * values on the way.
 */
#include "widgets/details_kit.h"

#include "engine/plugins/url_launcher.h"
#include "engine/ui_engine.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QTextBoundaryFinder>
#include <QUrlQuery>

#include <cmath>

namespace brintle {

QCoro::Task<TmdbInfoPtr> loadDetails(AppState *state, MediaItemPtr item)
{
    if (!state || !item)
        co_return TmdbInfoPtr();
    // Both start here and run together; the frame keeps the client and the item alive.
    const TmdbService service = state->tmdb();
    auto web = service.lookup(*item);
    auto provider = state->details().providerInfo(*item);
    // The order of the two awaits sets only the order of collecting; the provider's lookup goes on
    // while this one is awaited.
    const TmdbInfoPtr fromWeb = co_await std::move(web);
    const TmdbInfoPtr fromProvider = co_await std::move(provider);
    co_return mergeInfo(fromWeb, fromProvider);
}

namespace {

QString firstCharacter(const QString &word)
{
    // Grapheme boundaries keep surrogate pairs and combining marks whole: "e" followed by a
    // combining accent is two code units but one character here. Without a boundary the whole word
    // is returned.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    return word.left(end > 0 ? end : word.size());
}

} // namespace

QString initials(const QString &name)
{
    // simplified() turns every run of white space into one space, so splitting at a space is
    // enough for tabs and line breaks too.
    const QStringList words = name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString out = firstCharacter(words.front());
    // Words in the middle are skipped: "mary ann doe" gives "MD", and a single word gives one
    // initial.
    if (words.size() > 1)
        out += firstCharacter(words.back());
    return out.toUpper();
}

std::vector<Fact> shownFacts(const std::vector<Fact> &rows)
{
    std::vector<Fact> kept;
    // The trim serves the test only; a kept value stays as it was. Each kept row surely has a
    // value, which DetailsKit::shownFacts relies on.
    for (const Fact &row : rows)
        if (row.value && !row.value->trimmed().isEmpty())
            kept.push_back(row);
    return kept;
}

int shelfColumns(double width, double posterScale)
{
    const double tile = 150.0 * posterScale + 12.0;
    // Keeps a width of zero and a negative scale out of the division below.
    if (width <= 0 || tile <= 0)
        return 1;
    // Rounding up makes tiles narrower than the limit, not wider: 800 at scale 1 is 800 / 162 =
    // 4.94, so 5 columns.
    return std::max(1, static_cast<int>(std::ceil(width / tile)));
}

bool heroWide(double width, bool tv)
{
    return tv || width >= 700;
}

Trailers::Trailers(std::shared_ptr<UrlLauncher> launcher, QString host)
    : m_launcher(std::move(launcher)), m_host(std::move(host))
{}

QUrl Trailers::trailerAddress(const QString &key) const
{
    if (key.trimmed().isEmpty())
        return {};
    // Built part by part, so the key "a&b=c" ends up as the single value "a%26b%3Dc".
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(m_host);
    url.setPath(QStringLiteral("/watch"));
    // Every character that means something in a query is escaped, "&", "=", "+" and "#" too.
    url.setQuery(QStringLiteral("v=") + QString::fromLatin1(QUrl::toPercentEncoding(key)), QUrl::StrictMode);
    return url;
}

bool Trailers::open(const QString &key) const
{
    const QUrl url = trailerAddress(key);
    if (url.isEmpty())
        return false;
    std::shared_ptr<UrlLauncher> launcher = m_launcher;
    // A launcher given to the constructor goes first. Otherwise the engine's plugin is looked up
    // at each call, which is how the default Trailers made by DetailsKit finds one; without an
    // engine or a plugin the answer is false.
    if (!launcher) {
        UiEngine *engine = UiEngine::instance();
        launcher = engine ? engine->plugins().find<UrlLauncher>() : nullptr;
    }
    return launcher && launcher->openUrl(url);
}

QVariantList DetailsKit::shownFacts(const QVariantList &rows)
{
    std::vector<Fact> facts;
    for (const QVariant &row : rows) {
        const QVariantList pair = row.toList();
        // A row that does not convert to a list comes out empty and is skipped as well.
        if (pair.isEmpty())
            continue;
        Fact fact{pair.value(0).toString(), std::nullopt};
        // value(1) of a list with one entry is an invalid variant, treated like null: the fact has
        // no value and is dropped below.
        const QVariant value = pair.value(1);
        if (value.isValid() && !value.isNull())
            fact.value = value.toString();
        facts.push_back(std::move(fact));
    }
    QVariantList out;
    // The qualifier is needed, as the plain name would find this class's own method.
    for (const Fact &fact : brintle::shownFacts(facts))
        out.append(QVariantMap{{QStringLiteral("label"), fact.label}, {QStringLiteral("value"), *fact.value}});
    return out;
}

QString DetailsKit::nameOf(const QVariant &item)
{
    // A variant holding another type gives a null pointer, hence the test.
    const auto ptr = item.value<MediaItemPtr>();
    return ptr ? ptr->name : QString();
}

QString DetailsKit::pictureOf(const QVariant &item)
{
    const auto ptr = item.value<MediaItemPtr>();
    return ptr && ptr->poster ? *ptr->poster : QString();
}

} // namespace brintle
