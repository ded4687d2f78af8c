/*
 * Drives a page of titled sections: one section's items fill the grid, and a pane describes the
 * item last focused. Sections come in from outside, while AppState, SettingsState and Navigator
 * supply favourites and resume points, looks, and opening. New sections or state objects run
 * through rebuild(), which picks the section, hands its list to m_items, settles the selection and
 * then signals; focus moves only the selection. m_index and m_chosen hold what was asked for,
 * m_current and m_shown what the present lists allow, so a choice outlives a reload of the
 * sections.
 */
#include "layouts/spotlight_view.h"

#include "l10n/l10n.h"
#include "layouts/shell_nav.h"
#include "navigation/navigator.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/item_menu.h"
#include "widgets/tile_grid.h"

#include <algorithm>

namespace brintle {

namespace {

constexpr double kLiveAspect = 1.6;
constexpr double kPosterAspect = 2.0 / 3.0;

// Rounds down and treats a negative position as 0: 119,999 ms gives 1.
QString wholeMinutes(qint64 ms)
{
    return QString::number(std::max<qint64>(ms, 0) / 60000);
}

} // namespace

SpotlightViewModel::SpotlightViewModel(QObject *parent) : QObject(parent) {}

SpotlightViewModel::~SpotlightViewModel() = default;

QString SpotlightViewModel::resumePill(qint64 positionMs)
{
    return QStringLiteral("Resume ") + wholeMinutes(positionMs) + QStringLiteral(" min");
}

std::optional<QString> SpotlightViewModel::ratingPill(const MediaItem &item)
{
    // A missing rating, an empty one and the exact text "0" all count as unrated.
    const QString rating = item.rating.value_or(QString());
    if (rating.isEmpty() || rating == QLatin1String("0"))
        return std::nullopt;
    return QStringLiteral("★ ") + rating;
}

double SpotlightViewModel::tileCap(bool wide, bool allLive, double posterScale)
{
    // Live tiles may be wider than posters, and a narrow view allows larger tiles than a wide one:
    // at scale 1.5 the cap for posters is 225 when wide and 285 when narrow.
    if (wide)
        return (allLive ? 210.0 : 150.0) * posterScale;
    return (allLive ? 260.0 : 190.0) * posterScale;
}

void SpotlightViewModel::setAppState(AppState *state)
{
    if (m_app == state)
        return;
    m_app = state;
    connectInputs();
}

void SpotlightViewModel::setSettings(SettingsState *settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    connectInputs();
}

void SpotlightViewModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

void SpotlightViewModel::setSections(const QVariantList &sections)
{
    // m_sectionsIn keeps the list as it was given; m_sections is the typed form the rest works
    // with.
    m_sectionsIn = sections;
    std::vector<Section> out;
    out.reserve(static_cast<std::size_t>(sections.size()));
    for (const QVariant &entry : sections) {
        const QVariantMap map = entry.toMap();
        auto items = map.value(QStringLiteral("items")).value<MediaListPtr>();
        // rebuild() calls items->empty() without a null check, so an entry with no usable list
        // gets the empty one.
        if (!items)
            items = emptyList();
        out.push_back({map.value(QStringLiteral("title")).toString(), std::move(items)});
    }
    m_sections = std::move(out);
    Q_EMIT inputsChanged();
    rebuild();
}

void SpotlightViewModel::setSections(std::vector<Section> sections)
{
    m_sectionsIn.clear();
    for (Section &section : sections)
        if (!section.items)
            section.items = emptyList();
    m_sections = std::move(sections);
    Q_EMIT inputsChanged();
    rebuild();
}

void SpotlightViewModel::setResume(bool resume)
{
    if (resume == m_resume)
        return;
    m_resume = resume;
    Q_EMIT inputsChanged();
    Q_EMIT resumeChanged();
}

void SpotlightViewModel::setWidth(double width)
{
    if (width == m_width)
        return;
    // Taken before the new width is stored, to tell a crossing of the 800 limit from a plain
    // resize: without TV mode, 700 to 790 signals nothing and 790 to 800 sends all three signals.
    const bool was = wide();
    m_width = width;
    if (was != wide()) {
        Q_EMIT wideChanged();
        Q_EMIT looksChanged();
        Q_EMIT resumeChanged();
    }
}

void SpotlightViewModel::setTv(bool tv)
{
    if (tv == m_tv)
        return;
    const bool was = wide();
    m_tv = tv;
    // Told on each change of TV mode, even at width 900 where wide() is true either way; the other
    // signals need a real switch.
    Q_EMIT wideChanged();
    if (was != wide()) {
        Q_EMIT looksChanged();
        Q_EMIT resumeChanged();
    }
}

bool SpotlightViewModel::wide() const
{
    return shellIsWide(m_width, m_tv);
}

void SpotlightViewModel::connectInputs()
{
    // Without this a replaced state or settings object would go on triggering updates, and the one
    // kept would be connected twice.
    disconnect(m_appChanged);
    disconnect(m_settingsChanged);
    // The sections come from the screen around the view; a change of the state only moves the
    // favourite marks, the pane's labels and pills and the resume bar.
    if (m_app)
        m_appChanged = connect(m_app, &AppState::changed, this, [this] {
            ++m_revision;
            Q_EMIT listsChanged();
            Q_EMIT selectionChanged();
            Q_EMIT resumeChanged();
        });
    if (m_settings) {
        m_posterScale = m_settings->posterScale();
        m_settingsChanged = connect(m_settings, &SettingsState::changed, this, [this] {
            m_posterScale = m_settings->posterScale();
            Q_EMIT looksChanged();
            // The language may have changed with it.
            Q_EMIT listsChanged();
            Q_EMIT selectionChanged();
            Q_EMIT resumeChanged();
        });
    }
    Q_EMIT inputsChanged();
    Q_EMIT looksChanged();
    Q_EMIT resumeChanged();
    rebuild();
}

void SpotlightViewModel::rebuild()
{
    ++m_revision;
    // Also true with no sections at all, as all_of holds for an empty range.
    m_nothing = std::ranges::all_of(m_sections, [](const Section &section) { return section.items->empty(); });
    // m_index itself stays as asked: with 3 wanted and two sections left, 1 is shown, and 3 comes
    // back once there are four again.
    m_current = m_sections.empty() ? 0 : std::clamp(m_index, 0, static_cast<int>(m_sections.size()) - 1);
    const MediaListPtr &list = m_sections.empty() ? emptyList() : m_sections.at(std::size_t(m_current)).items;
    const bool allLive = m_facts.allLive(list);
    // Compared before m_allLive is overwritten, so looksChanged goes out below only when the tile
    // shape changes.
    const bool looks = allLive != m_allLive;
    m_allLive = allLive;
    m_items.setList(list);
    // Reads m_items.list(), so it must follow setList(), and it comes before the signals so that
    // bindings see the new selection.
    showSelection();
    Q_EMIT listsChanged();
    if (looks)
        Q_EMIT looksChanged();
    Q_EMIT selectionChanged();
}

void SpotlightViewModel::showSelection()
{
    const MediaListPtr &list = m_items.list();
    if (list->empty()) {
        m_shown.reset();
        m_shownIndex = -1;
        return;
    }
    qsizetype index = -1;
    if (m_chosen) {
        // The old position is tried first because a key can occur twice: with the chosen item at 7
        // and an equal key at 2, the lookup by key would jump to 2.
        const bool same = m_shownIndex >= 0 && m_shownIndex < static_cast<int>(list->size())
            && list->at(std::size_t(m_shownIndex)) == m_chosen;
        index = same ? m_shownIndex : m_facts.indexOf(list, m_chosen->key());
    }
    // Nothing was chosen, or the chosen item is gone: the first item is shown, but m_chosen stays
    // and is found again if a later list holds its key.
    if (index < 0)
        index = 0;
    m_shownIndex = static_cast<int>(index);
    m_shown = list->at(std::size_t(index));
}

QString SpotlightViewModel::nothingText() const
{
    return brintle::tr(QStringLiteral("Nothing here yet."));
}

QStringList SpotlightViewModel::chips() const
{
    QStringList out;
    if (m_nothing)
        return out;
    for (const Section &section : m_sections)
        out.append(section.title);
    return out;
}

double SpotlightViewModel::aspect() const
{
    return m_allLive ? kLiveAspect : kPosterAspect;
}

bool SpotlightViewModel::showResume() const
{
    // The resume bar belongs to the narrow view, hence resumeChanged wherever wide() switches.
    return m_resume && !wide() && m_app && !m_app->lists().recents().empty();
}

QString SpotlightViewModel::kindWord() const
{
    if (!m_shown)
        return {};
    switch (m_shown->kind) {
    case MediaKind::live:
        return QStringLiteral("Live");
    case MediaKind::series:
        return QStringLiteral("Series");
    case MediaKind::movie:
        break;
    }
    return QStringLiteral("Movie");
}

QStringList SpotlightViewModel::pills() const
{
    QStringList out;
    if (!m_shown)
        return out;
    if (auto rating = ratingPill(*m_shown))
        out.append(*rating);
    if (m_app)
        if (const auto position = m_app->resumeFor(*m_shown))
            out.append(resumePill(position->count()));
    return out;
}

QString SpotlightViewModel::plot() const
{
    if (!m_shown)
        return {};
    if (plotMissing())
        return brintle::tr(QStringLiteral("Press OK to open details."));
    return *m_shown->plot;
}

bool SpotlightViewModel::plotMissing() const
{
    return m_shown && m_shown->plot.value_or(QString()).isEmpty();
}

QString SpotlightViewModel::playText() const
{
    return m_shown && m_shown->kind == MediaKind::series ? brintle::tr(QStringLiteral("Episodes"))
                                                         : brintle::tr(QStringLiteral("Play"));
}

QString SpotlightViewModel::listText() const
{
    return m_shown && m_app && m_app->lists().isFavorite(*m_shown) ? brintle::tr(QStringLiteral("In My list"))
                                                                   : brintle::tr(QStringLiteral("My list"));
}

QVariant SpotlightViewModel::resumeItem() const
{
    if (!m_app || m_app->lists().recents().empty())
        return {};
    return QVariant::fromValue(m_app->lists().recents().front());
}

QString SpotlightViewModel::resumeName() const
{
    const auto item = resumeItem().value<MediaItemPtr>();
    return item ? item->name : QString();
}

QString SpotlightViewModel::resumeLine() const
{
    const auto item = resumeItem().value<MediaItemPtr>();
    if (!item)
        return {};
    // Having an item means m_app is set, as resumeItem() gives nothing without it.
    if (const auto position = m_app->resumeFor(*item))
        return QStringLiteral("Resume from ") + wholeMinutes(position->count()) + QStringLiteral(" min");
    return brintle::tr(QStringLiteral("Continue watching"));
}

QString SpotlightViewModel::resumeLabel() const
{
    const auto item = resumeItem().value<MediaItemPtr>();
    return item ? QStringLiteral("Resume ") + item->name : QString();
}

void SpotlightViewModel::choose(int chip)
{
    if (chip < 0 || chip >= static_cast<int>(m_sections.size()))
        return;
    m_index = chip;
    // The section then starts at its first item instead of looking for the old choice by key.
    m_chosen.reset();
    rebuild();
}

void SpotlightViewModel::focusItem(int index)
{
    MediaItemPtr item = at(index);
    // Focus landing on the shown item doesn't count as a choice, so a first item shown by default
    // isn't pinned and a new list shows its own first one.
    if (!item || item == m_shown)
        return;
    m_chosen = item;
    m_shown = std::move(item);
    m_shownIndex = index;
    Q_EMIT selectionChanged();
}

MediaItemPtr SpotlightViewModel::at(int index) const
{
    const MediaListPtr &list = m_items.list();
    if (index < 0 || index >= static_cast<int>(list->size()))
        return {};
    return list->at(static_cast<std::size_t>(index));
}

bool SpotlightViewModel::isFavorite(int index) const
{
    const MediaItemPtr item = at(index);
    return item && m_app && m_app->lists().isFavorite(*item);
}

bool SpotlightViewModel::open(int index)
{
    const MediaItemPtr item = at(index);
    if (!item || !m_navigator)
        return false;
    // In an all-live section the whole list goes along with the channel; in other sections an
    // empty one does.
    return m_navigator->openItem(item, m_allLive ? *m_items.list() : MediaList{});
}

void SpotlightViewModel::menu(QQuickItem *context, int index)
{
    if (const MediaItemPtr item = at(index))
        itemMenu(context, item, {m_app, m_settings, m_navigator});
}

bool SpotlightViewModel::openSelected()
{
    return m_shown && m_navigator && m_navigator->openItem(m_shown);
}

void SpotlightViewModel::toggleSelectedFavorite()
{
    if (m_shown && m_app)
        m_app->toggleFavorite(*m_shown);
}

bool SpotlightViewModel::openResume()
{
    const auto item = resumeItem().value<MediaItemPtr>();
    return item && m_navigator && m_navigator->openItem(item);
}

bool SpotlightViewModel::search(QQuickItem *context)
{
    ShellNav *nav = ShellNav::maybeOf(context);
    if (!nav)
        return false;
    // Only asks: the shell around the view makes the tab current.
    nav->select(tab::search);
    return true;
}

QVariantMap SpotlightViewModel::geometry(double width) const
{
    // Uses the width passed in, not m_width, so the grid can be measured apart from the view.
    const GridGeometry grid = gridGeometry(width, maxTile(), aspect(), columnGap());
    return {{QStringLiteral("columns"), grid.columns},
            {QStringLiteral("tileWidth"), grid.tileWidth},
            {QStringLiteral("tileHeight"), grid.tileHeight}};
}

} // namespace brintle
