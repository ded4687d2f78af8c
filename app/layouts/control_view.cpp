/*
 * Turns a catalog, a media kind and a chosen category into the lists, counts, selection and guide
 * maps that the browse body binds to. Changes to these inputs, and changes the app state
 * announces, end in build(), which filters the kind's items, cuts them to the category, hands the
 * result to m_items and then settles the selection. Guides take a separate path: rowGuide() and
 * paneGuide() both go through epgFor() to the shared m_guides, whose changed signal makes the
 * bindings ask again.
 */
#include "control_view.h"

#include "l10n/l10n.h"
#include "layouts/channel_zapper.h"
#include "models/media_lists.h"
#include "navigation/navigator.h"
#include "services/guide/time_format.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/tile_grid.h"

#include <algorithm>

namespace brintle {

namespace {

constexpr double kPosterTile = 150;
constexpr double kPosterAspect = 2.0 / 3.0;
constexpr double kGridGap = 12;
constexpr std::size_t kUpcoming = 3;

// The first match wins if entries overlap. The pointer refers into `entries`, so it must not
// outlive that vector or a change to it.
const EpgEntry *currentOf(const std::vector<EpgEntry> &entries, const QDateTime &now)
{
    const auto found = std::ranges::find_if(entries, [&](const EpgEntry &entry) { return entry.isNow(now); });
    return found == entries.end() ? nullptr : &*found;
}

} // namespace

ControlViewModel::ControlViewModel(QObject *parent) : HomeBase(parent)
{
    // Two signals, because the rows listen to guidesChanged through guideRevision while the pane's
    // map is bound to paneChanged.
    connect(&m_guides, &ShortGuides::changed, this, [this] {
        Q_EMIT guidesChanged();
        Q_EMIT paneChanged();
    });
}

ControlViewModel::~ControlViewModel() = default;

QString ControlViewModel::left(const QDateTime &now, const QDateTime &stop)
{
    // Whole minutes, rounded down: 119 seconds give 1, 59 give 0. A stop already past gives zero
    // or less and also reads as "ending".
    const qint64 minutes = now.secsTo(stop) / 60;
    if (minutes < 1)
        return QStringLiteral("ending");
    if (minutes < 60)
        return QStringLiteral("%1 min left").arg(minutes);
    // 125 minutes become "2h 5m left"; a full 120 become "2h 0m left".
    return QStringLiteral("%1h %2m left").arg(minutes / 60).arg(minutes % 60);
}

double ControlViewModel::progress(const QDateTime &start, const QDateTime &stop, const QDateTime &now)
{
    // Guards the division below, and also catches a stop that lies before the start.
    const qint64 length = start.secsTo(stop);
    if (length < 1)
        return 0;
    // For 20:00 to 21:00, 20:15 gives 900 / 3600 = 0.25. The clamp holds the bar at 0 before the
    // start and at 1 after the stop.
    return std::clamp(static_cast<double>(start.secsTo(now)) / static_cast<double>(length), 0.0, 1.0);
}

void ControlViewModel::setKind(MediaKind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    // Both belong to the old kind. Left in place, a category id that also exists in the new kind
    // would stay chosen after build().
    m_category.reset();
    m_selected.reset();
    // Handlers of this signal still see the old kind's lists; the new ones are announced from
    // within rebuild().
    Q_EMIT inputsChanged();
    rebuild();
}

void ControlViewModel::setKindName(const QString &name)
{
    // An unknown name selects live instead of keeping the present kind.
    setKind(mediaKindFromName(name).value_or(MediaKind::live));
}

void ControlViewModel::setCatalog(const QVariant &catalog)
{
    // A variant of another type yields a null catalog, which makes build() fall back to the app
    // state's.
    setCatalog(catalog.value<CatalogPtr>());
}

void ControlViewModel::setCatalog(CatalogPtr catalog)
{
    // Compared by pointer, not by content. Unlike setKind(), a new catalog keeps the category and
    // the selection, and build() checks whether they still exist in it.
    if (m_catalog == catalog)
        return;
    m_catalog = std::move(catalog);
    Q_EMIT inputsChanged();
    rebuild();
}

void ControlViewModel::settingsChanged()
{
    const double scale = settings() ? settings()->posterScale() : 1.0;
    if (scale != m_posterScale) {
        m_posterScale = scale;
        Q_EMIT looksChanged();
    }
    // The clock format of the pane's times.
    Q_EMIT paneChanged();
}

void ControlViewModel::build()
{
    AppState *app = appState();
    // The catalog set from outside wins over the app state's, and with neither an empty one is
    // used. The local pointer keeps hold of it for the whole build, as `all` may refer into it.
    CatalogPtr catalog = m_catalog ? m_catalog : app ? app->views().shown() : emptyCatalog();
    const MediaListPtr &all = itemsOf(*catalog, m_kind);
    // Taken before filtering, so it means the kind has no items at all; a list emptied later is
    // judged by m_noMatch.
    m_nothing = all->empty();
    m_categories = categoriesOf(*catalog, m_kind);

    // Without an app state there are no filters to ask, so the kind's whole list is used.
    m_filtered = all;
    if (app && !m_nothing)
        m_filtered = live() ? app->views().filterChannels(all) : app->views().filterVod(filterList(), all);

    // Maps a category id to its row. If an id occurs twice the first row takes all the counts: ids
    // a, b, a give a=0 and b=1, and row 2 stays at zero.
    QHash<QString, std::size_t> slotOf;
    for (std::size_t i = 0; i < m_categories->size(); ++i)
        if (!slotOf.contains(m_categories->at(i).id))
            slotOf.insert(m_categories->at(i).id, i);
    // A category the new catalog lacks is no longer offered: showing nothing under it would
    // blame filters that may be off.
    if (m_category && !slotOf.contains(*m_category))
        m_category.reset();

    // Needs one slot per category, even for those without items, because categories() reads
    // m_counts by the same index. Items whose category is not listed count only under "All": of 10
    // items with 3 in a and 5 in b, the rows show 10, 3 and 5.
    m_counts.assign(m_categories->size(), 0);
    for (const MediaItemPtr &item : *m_filtered)
        if (const auto found = slotOf.constFind(item->cat); found != slotOf.constEnd())
            ++m_counts[*found];
    // The same cut while the filtered list and the category stay: a new list would reset the
    // rows, and with them the focus and the scroll position.
    if (m_category && (m_cutFrom != m_filtered || m_cutCategory != *m_category)) {
        MediaList visible;
        for (const MediaItemPtr &item : *m_filtered)
            if (item->cat == *m_category)
                visible.push_back(item);
        // These two keys describe the cut and must be stored together with it. The next build
        // compares the list by pointer and the category by id, and cuts again if either differs.
        m_cutFrom = m_filtered;
        m_cutCategory = *m_category;
        m_cut = makeList(std::move(visible));
    }
    MediaListPtr shown = m_category ? m_cut : m_filtered;
    // An empty category alone counts as "no match" only for channels. With 5 of 5 films left by
    // the filters but none in the chosen category, this stays false; for channels it would be
    // true.
    m_noMatch = !m_nothing && shown->empty() && (m_filtered->size() < all->size() || live());
    // Must come before the signals below, since count(), visible() and selectedIndex() read the
    // list from the model.
    m_items.setList(shown);

    // The selection stays while its item is shown (the same title after a reload counts).
    MediaItemPtr selected;
    if (m_selected) {
        if (std::ranges::find(*shown, m_selected) != shown->end()) {
            selected = m_selected;
        } else {
            const QString key = m_selected->key();
            const auto found =
                std::ranges::find_if(*shown, [&](const MediaItemPtr &item) { return item->key() == key; });
            // Takes the new list's object in place of the old one, so that the pane shows the
            // reloaded fields and selectedIndex(), which compares pointers, can find it.
            if (found != shown->end())
                selected = *found;
        }
    }
    // With no earlier selection to keep, the first item is taken; an empty list leaves the
    // selection null.
    if (!selected && !shown->empty())
        selected = shown->front();
    m_selected = std::move(selected);
    // Signals go out only now that lists, counts and selection agree. The selection is announced
    // even if the item is the same, as its index may have moved.
    Q_EMIT listsChanged();
    Q_EMIT selectionChanged();
    Q_EMIT paneChanged();
}

QString ControlViewModel::nothingText() const
{
    return brintle::tr(QStringLiteral("Nothing here yet."));
}

QString ControlViewModel::noMatchText() const
{
    return live() ? brintle::tr(QStringLiteral("No channels match the filters."))
                  : brintle::tr(QStringLiteral("No titles match the filters."));
}

QString ControlViewModel::noun() const
{
    return filterNounOf(m_kind);
}

QVariantList ControlViewModel::categories() const
{
    QVariantList out;
    out.append(QVariantMap{{QStringLiteral("label"), brintle::tr(QStringLiteral("All"))},
                           {QStringLiteral("count"), filteredCount()}});
    // Before the first build there is no category list, and only "All" with a count of 0 is
    // returned.
    if (!m_categories)
        return out;
    for (std::size_t i = 0; i < m_categories->size(); ++i)
        out.append(QVariantMap{{QStringLiteral("label"), m_categories->at(i).name},
                               {QStringLiteral("count"), m_counts.at(i)}});
    return out;
}

QStringList ControlViewModel::chips() const
{
    QStringList out{brintle::tr(QStringLiteral("All"))};
    if (m_categories)
        for (const Category &category : *m_categories)
            out.append(category.name);
    return out;
}

int ControlViewModel::chosen() const
{
    return chipOf(m_categories, m_category);
}

int ControlViewModel::selectedIndex() const
{
    const MediaListPtr &list = m_items.list();
    const auto found = std::ranges::find(*list, m_selected);
    // Gives -1 when nothing is selected or the item is not in the visible list.
    return m_selected && found != list->end() ? static_cast<int>(found - list->begin()) : -1;
}

bool ControlViewModel::selectedFavorite() const
{
    return m_selected && appState() && appState()->lists().isFavorite(*m_selected);
}

QString ControlViewModel::selectedAbout() const
{
    if (!m_selected || m_selected->kind == MediaKind::live)
        return {};
    QStringList parts;
    const QString rating = m_selected->rating.value_or(QString()).trimmed();
    // A rating of "0" is treated as no rating. With rating " 7.5 " and a plot the text is "★ 7.5",
    // an empty line and the plot; with just one of them there is no separator.
    if (!rating.isEmpty() && rating != QLatin1String("0"))
        parts.append(QStringLiteral("★ ") + rating);
    const QString plot = m_selected->plot.value_or(QString()).trimmed();
    if (!plot.isEmpty())
        parts.append(plot);
    return parts.join(QStringLiteral("\n\n"));
}

QString ControlViewModel::actionText() const
{
    // The selected item decides; the view's kind stands in when nothing is selected, so the button
    // still has a label.
    switch (m_selected ? m_selected->kind : m_kind) {
    case MediaKind::live:
        return brintle::tr(QStringLiteral("Watch"));
    case MediaKind::series:
        return brintle::tr(QStringLiteral("Episodes"));
    case MediaKind::movie:
        break;
    }
    return brintle::tr(QStringLiteral("Play"));
}

void ControlViewModel::pick(int row)
{
    std::optional<QString> category;
    // Row 1 is category 0. Row 0 and rows out of range leave the category unset, which means
    // "All".
    if (row > 0 && m_categories && row <= static_cast<int>(m_categories->size()))
        category = m_categories->at(static_cast<std::size_t>(row - 1)).id;
    m_category = std::move(category);
    // Cleared before the rebuild, otherwise build() would keep the old item whenever the new
    // category also contains it.
    m_selected.reset();
    rebuild();
}

void ControlViewModel::setSelected(MediaItemPtr item)
{
    // Focus returning to the same item sends no signals. A change of selection needs no rebuild,
    // as the lists do not depend on it.
    if (item == m_selected)
        return;
    m_selected = std::move(item);
    Q_EMIT selectionChanged();
    Q_EMIT paneChanged();
}

void ControlViewModel::focusItem(int index)
{
    // An index outside the list leaves the present selection alone.
    if (MediaItemPtr item = at(index))
        setSelected(std::move(item));
}

MediaItemPtr ControlViewModel::at(int index) const
{
    const MediaListPtr &list = m_items.list();
    // The methods that take an index from QML rely on this check: an index that no longer fits the
    // list gives null, and they then do nothing or return an empty result.
    if (index < 0 || index >= static_cast<int>(list->size()))
        return {};
    return list->at(static_cast<std::size_t>(index));
}

bool ControlViewModel::isFavorite(int index) const
{
    const MediaItemPtr item = at(index);
    return item && appState() && appState()->lists().isFavorite(*item);
}

bool ControlViewModel::open(int index)
{
    const MediaItemPtr item = at(index);
    return item && openItem(item, *m_items.list());
}

void ControlViewModel::hold(QQuickItem *context, int index)
{
    const MediaItemPtr item = at(index);
    if (!item)
        return;
    if (item->kind == MediaKind::live)
        itemMenu(context, item);
    else if (appState())
        appState()->toggleFavorite(*item);
}

bool ControlViewModel::openSelected()
{
    // Passes no queue, unlike open(). A null selection is allowed, as openItem() returns false for
    // it.
    return openItem(m_selected);
}

void ControlViewModel::toggleSelectedFavorite()
{
    // Sends no signal itself: selectedFavorite is read again when the app state announces a change
    // and build() emits selectionChanged.
    if (m_selected && appState())
        appState()->toggleFavorite(*m_selected);
}

const ControlViewModel::Guide &ControlViewModel::epgFor(const MediaItem &channel, QObject *caller)
{
    return m_guides.epgFor(appState(), channel, caller);
}

QVariantMap ControlViewModel::rowGuide(int index, QObject *row)
{
    const MediaItemPtr item = at(index);
    if (!item || item->kind != MediaKind::live)
        return {};
    const Guide &guide = epgFor(*item, row);
    // One reading of the clock serves the whole map, so that the entry, its progress and the time
    // left agree. From here on the name hides the method at().
    const QDateTime at = now();
    QVariantMap out{{QStringLiteral("pending"), !guide.done}};
    if (const EpgEntry *current = currentOf(guide.entries, at)) {
        out.insert(QStringLiteral("current"), true);
        out.insert(QStringLiteral("title"), current->title);
        out.insert(QStringLiteral("progress"), progress(current->start, current->stop, at));
        out.insert(QStringLiteral("left"), left(at, current->stop));
    } else {
        out.insert(QStringLiteral("current"), false);
        // While the guide is pending the title is a single space, since "No guide data" would
        // claim an answer that has not come. A channel's row map has the same keys in both
        // branches.
        out.insert(QStringLiteral("title"),
                   guide.done ? brintle::tr(QStringLiteral("No guide data")) : QStringLiteral(" "));
        out.insert(QStringLiteral("progress"), 0.0);
        out.insert(QStringLiteral("left"), QString());
    }
    return out;
}

QVariantMap ControlViewModel::paneGuide()
{
    if (!m_selected || m_selected->kind != MediaKind::live)
        return {};
    // Asked without a caller, so the request is not tied to a row that may scroll away.
    const Guide &guide = epgFor(*m_selected);
    const QDateTime at = now();
    const bool h24 = use24h();
    QVariantMap out{{QStringLiteral("pending"), !guide.done}};
    const EpgEntry *current = currentOf(guide.entries, at);
    // Unlike in rowGuide(), these keys are missing when nothing is on now; readers must test
    // "current" first.
    if (current) {
        out.insert(QStringLiteral("times"),
                   fmtTime(current->start, h24) + QStringLiteral(" – ") + fmtTime(current->stop, h24));
        out.insert(QStringLiteral("title"), current->title);
        out.insert(QStringLiteral("progress"), progress(current->start, current->stop, at));
    }
    out.insert(QStringLiteral("current"), current != nullptr);
    QVariantList upcoming;
    // Takes the first three later entries in stored order, without sorting. At 20:15, entries at
    // 20:00, 21:00, 22:00, 23:00 and 23:30 give 21:00, 22:00 and 23:00.
    for (const EpgEntry &entry : guide.entries) {
        if (upcoming.size() >= static_cast<qsizetype>(kUpcoming))
            break;
        if (entry.start > at)
            upcoming.append(QVariantMap{{QStringLiteral("time"), fmtTime(entry.start, h24)},
                                        {QStringLiteral("title"), entry.title}});
    }
    out.insert(QStringLiteral("upcoming"), upcoming);
    const bool any = current || !upcoming.isEmpty();
    out.insert(QStringLiteral("any"), any);
    // Filled only once the guide has answered and there is neither a current nor a later entry.
    out.insert(QStringLiteral("empty"),
               any || !guide.done ? QString() : brintle::tr(QStringLiteral("No guide data for this channel.")));
    return out;
}

QVariantMap ControlViewModel::geometry(double width) const
{
    // The setting scales the wanted tile width: 150 at a scale of 1.2 asks for 180. The gap is not
    // scaled.
    const GridGeometry grid = gridGeometry(width, kPosterTile * m_posterScale, kPosterAspect, kGridGap);
    return {{QStringLiteral("columns"), grid.columns},
            {QStringLiteral("tileWidth"), grid.tileWidth},
            {QStringLiteral("tileHeight"), grid.tileHeight}};
}

} // namespace brintle
