/*
 * Fills the info panel of the watch page for the title being played. A switch of title starts a
 * details lookup, whose answer is kept in m_info and followed by a refresh; rebuild() then gathers
 * facts, chips, description, credits and other copies into one Shown value and reports whether it
 * differs from the last. Two items run through the code: the current one being played, and the
 * subject, which is the series for an episode and otherwise the same item.
 */
#include "screens/watch/watch_info.h"

#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "screens/watch/watch_screen.h"
#include "services/diagnostics/detach.h"
#include "services/diagnostics/nav_guard.h"
#include "services/metadata/details_logic.h"
#include "services/playback/mpv_engine.h"
#include "state/app_state.h"
#include "widgets/collections_sheet.h"
#include "widgets/details_kit.h"

#include <QVariantMap>

#include <algorithm>

namespace brintle {

// Joins the facts in a fixed order: year, runtime, rating, certification, quality. A year of 2010
// and a certification of PG-13 with nothing else known give "2010  ·  PG-13". Rating comes from
// the subject, the quality tag from the item played.
QString watchFacts(const TmdbInfo *info, const MediaItem &subject, const MediaItem &item)
{
    QStringList parts;
    if (info) {
        if (const auto year = shownText(info->year))
            parts << *year;
        if (info->runtime && *info->runtime > 0)
            parts << formatRuntime(*info->runtime);
    }
    if (const auto star = ratingChip(subject, info))
        parts << *star;
    if (info) {
        if (const auto certification = shownText(info->certification))
            parts << *certification;
    }
    // A tag in the name of the played item wins; the resolution from the metadata fills in only
    // when the name has none.
    if (const auto tag = qualityTagOf(item.name))
        parts << *tag;
    else if (info && info->tech) {
        if (const auto resolution = info->tech->resolution())
            parts << *resolution;
    }
    // Comparing with a null QString also matches empty ones, so no blank part leaves a doubled
    // separator.
    parts.removeAll(QString());
    return parts.join(QStringLiteral("  ·  "));
}

// Metadata comes before the provider's plot. shownText only decides whether a text counts; the
// stored text itself is returned.
QString watchDescription(const TmdbInfo *info, const MediaItem &subject)
{
    if (info && shownText(info->overview))
        return *info->overview;
    if (shownText(subject.plot))
        return *subject.plot;
    return {};
}

WatchInfoModel::WatchInfoModel(QObject *parent) : WatchPanel(parent) {}

WatchInfoModel::~WatchInfoModel() = default;

MediaItemPtr WatchInfoModel::subject() const
{
    const MediaItemPtr show = series();
    return show ? show : current();
}

void WatchInfoModel::titleMoved(bool switched, bool /*tookBack*/)
{
    if (switched)
        lookUp();
}

void WatchInfoModel::lookUp()
{
    // A channel has no details; an episode's are the series', asked once for the page.
    const MediaItemPtr target = subject();
    // Moving from one episode to the next keeps the series' key, so the details already loaded
    // stay. The key is also kept after a failed lookup, which is therefore not repeated for the
    // same title.
    if (!target || live() || target->key() == m_askedFor)
        return;
    m_askedFor = target->key();
    m_info.reset();
    m_loading = true;
    detach(fetch(target, ++m_generation), QStringLiteral("watch details"));
}

// The model can be destroyed while the lookup runs, so its members are touched after the wait only
// once self is known to be alive. If title 3 was asked while the answer for 2 was on its way,
// generation 2 no longer matches and that answer is dropped.
QCoro::Task<> WatchInfoModel::fetch(MediaItemPtr subject, int generation)
{
    const QPointer<WatchInfoModel> self(this);
    AppState *state = app();
    TmdbInfoPtr info;
    try {
        auto loading = loadDetails(state, std::move(subject));
        info = co_await std::move(loading);
    } catch (...) {
        // A failure becomes "no details", so setInfo still runs and the loading state ends.
        info = nullptr;
    }
    // Only the answer for the title asked last is shown.
    if (self && generation == m_generation)
        self->setInfo(std::move(info));
}

void WatchInfoModel::setInfo(TmdbInfoPtr info)
{
    m_info = std::move(info);
    m_loading = false;
    refresh();
}

QString WatchInfoModel::shownDescription() const
{
    if (m_shown.description.isEmpty())
        return brintle::tr(QStringLiteral("No description from your provider yet."));
    return m_shown.description;
}

QStringList WatchInfoModel::chipIds() const
{
    QStringList ids;
    for (const QVariant &entry : m_shown.chips)
        ids << entry.toMap().value(QStringLiteral("id")).toString();
    return ids;
}

// m_copies is unset until rebuild() has first got past its early exit; callers get an empty list
// instead of null.
MediaListPtr WatchInfoModel::copyList() const
{
    return m_copies ? m_copies : emptyList();
}

// For an episode, the list and collection chips speak of the series, while the watched chip speaks
// of the episode itself. The copies and trailer chips depend on m_copies and m_info, so rebuild()
// updates the copies before calling this.
QVariantList WatchInfoModel::buildChips(const MediaItem &subject, const MediaItem &item) const
{
    AppState *state = app();
    const bool favorite = state && state->lists().isFavorite(subject);
    const bool watched = state && state->lists().isWatched(item);
    bool collected = false;
    if (state) {
        const QString key = subject.key();
        const auto &collections = state->lists().collections();
        collected = std::any_of(collections.begin(), collections.end(),
                                [&key](const auto &collection) { return collection.second.contains(key); });
    }
    QVariantList out;
    out << myListChip(favorite);
    out << panelChip(QStringLiteral("watched"),
                     watched ? brintle::tr(QStringLiteral("Mark not watched"))
                             : brintle::tr(QStringLiteral("Mark watched")),
                     watched ? QStringLiteral("check_circle") : QStringLiteral("check_circle_outline"), watched);
    out << panelChip(QStringLiteral("collection"),
                     collected ? brintle::tr(QStringLiteral("In a collection"))
                               : brintle::tr(QStringLiteral("Collection")),
                     QStringLiteral("bookmark_border"), false);
    if (m_copies && !m_copies->empty())
        out << panelChip(QStringLiteral("copies"), brintle::tr(QStringLiteral("Other copies")),
                         QStringLiteral("layers"), false);
    if (m_info && shownText(m_info->trailer))
        out << panelChip(QStringLiteral("trailer"), brintle::tr(QStringLiteral("Trailer")),
                         QStringLiteral("ondemand_video"), false);
    out << panelChip(QStringLiteral("details"), brintle::tr(QStringLiteral("Details")), QStringLiteral("info_outline"),
                     false);
    return out;
}

bool WatchInfoModel::rebuild()
{
    const MediaItemPtr item = current();
    const MediaItemPtr about = subject();
    if (!item || !about || live()) {
        // Reports a change only if something was shown before, so a live channel announced
        // repeatedly does not count as new each time.
        const bool had = !(m_shown == Shown{});
        m_shown = {};
        return had;
    }
    // Another copy of the same film; an episode has none. The shown films list itself goes in,
    // so the lookup's memo holds while the list stays.
    AppState *state = app();
    const CatalogPtr shownCatalog = state ? state->views().shown() : nullptr;
    const MediaListPtr films = !series() && shownCatalog ? shownCatalog->movies : nullptr;
    if (!films) {
        m_copies = emptyList();
        // With the key cleared, the next film is looked up afresh even if it is the one seen
        // before.
        m_copiesKey.clear();
    } else if (item->key() != m_copiesKey || films != m_copiesAmong) {
        // The page announces often; the copies change only with the title or the list.
        m_copiesKey = item->key();
        m_copiesAmong = films;
        m_copies = versionsOf(item, films);
    }

    // Built from defaults, so genres, credits and copies of the previous title do not linger when
    // the new one has none.
    Shown next;
    next.title = watch()->heading();
    next.subtitle = watch()->episodeLine();
    next.facts = watchFacts(m_info.get(), *about, *item);
    next.chips = buildChips(*about, *item);
    next.description = watchDescription(m_info.get(), *about);
    if (m_info) {
        next.genres = m_info->genres;
        if (!m_info->directors.isEmpty())
            next.directors = brintle::tr(QStringLiteral("Directed by")) + QLatin1Char(' ')
                + m_info->directors.join(QStringLiteral(", "));
        QStringList names;
        for (const Person &person : m_info->people) {
            // The cast line stops after the first six people, in the order the details give them.
            if (names.size() == 6)
                break;
            names << person.name;
        }
        next.cast = names.join(QStringLiteral(", "));
    }
    // One label per copy in the same order, so a row's index is the one chooseCopy() takes. A copy
    // without a quality tag shows its full name.
    for (const MediaItemPtr &copy : *m_copies)
        next.copies << qualityTagOf(copy->name).value_or(copy->name);
    if (next == m_shown)
        return false;
    m_shown = std::move(next);
    return true;
}

void WatchInfoModel::toggleExpanded()
{
    // The expanded flag is not part of Shown, so rebuild() would see no difference; the signal is
    // sent from here.
    m_expanded = !m_expanded;
    Q_EMIT changed();
}

// State is read again at the press instead of from the chip, so a toggle reverses what the lists
// hold now. An id with no branch here does nothing.
void WatchInfoModel::activate(const QString &id)
{
    AppState *state = app();
    const MediaItemPtr item = current();
    const MediaItemPtr about = subject();
    if (!state || !item || !about)
        return;
    if (id == QLatin1String("favorite")) {
        state->toggleFavorite(*about);
    } else if (id == QLatin1String("watched")) {
        state->setWatched({item}, !state->lists().isWatched(*item));
    } else if (id == QLatin1String("collection")) {
        if (QQuickItem *view = watch()->view())
            detach(showCollectionsSheet(view, about, state), QStringLiteral("collections sheet"));
    } else if (id == QLatin1String("trailer")) {
        // The key is the metadata service's or the provider's: it only ever travels as the
        // percent-encoded "v" of a fixed https address. Whether a browser opened is not asked.
        if (m_info && shownText(m_info->trailer))
            (void)Trailers(m_launcher).open(*m_info->trailer);
    } else if (id == QLatin1String("details")) {
        openDetails();
    }
}

void WatchInfoModel::chooseCopy(int index)
{
    const MediaListPtr copies = copyList();
    // The negative test comes first, and cmp_greater_equal compares the signed index with the
    // unsigned size without conversion surprises.
    if (index < 0 || std::cmp_greater_equal(index, copies->size()) || !watch())
        return;
    // Held in its own pointer, as switching the title can lead to a rebuild that replaces
    // m_copies.
    const MediaItemPtr copy = (*copies)[static_cast<std::size_t>(index)];
    watch()->switchTo(copy);
}

void WatchInfoModel::openDetails()
{
    WatchScreen *page = watch();
    const MediaItemPtr item = current();
    // The guard is asked last, so it is consulted only when there is a page and an item to open.
    if (!page || !item || !NavGuard::allow())
        return;
    page->pauseForPage();
    // The watch page stays below, paused, for Back to return to.
    const MediaItemPtr show = series();
    if (Navigator *navigator = page->navigator())
        navigator->push(show ? Navigator::Page::Series : Navigator::Page::Film,
                        {{QStringLiteral("item"), QVariant::fromValue(show ? show : item)}});
}

} // namespace brintle
