/*
 * Turns a filter record into sections of chips, and a chosen chip back into a new record. The free
 * functions do this without touching the state: channelSections and vodSections build the chips,
 * channelChoice and vodChoice read an index against the same tables and count lists, so both sides
 * must agree on the order. FilterSheetModel ties them to the state: a choice goes to the state,
 * whose change signal runs the rebuild, and QML sees the result through one FilterChipList per
 * section. A selection therefore shows only once the state holds it.
 */
#include "widgets/filter_sheet_model.h"

#include "controls/popup_layer.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "widgets/channel_filter_bar.h"
#include "widgets/vod_filter_bar.h"

#include <QJSEngine>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <array>

namespace brintle {

namespace {

// The order here is both the order of the chips and the meaning of a chip's index: valueChips
// draws from these arrays and valueAt looks the index up in them. Chip 2 of kQualities, for
// example, is fhd.
constexpr std::array kQualities = {QualityFilter::any, QualityFilter::hd, QualityFilter::fhd, QualityFilter::uhd};
constexpr std::array kChannelSorts = {ChannelSort::provider, ChannelSort::name, ChannelSort::quality};
constexpr std::array kEras = {Era::any, Era::y2020, Era::y2010, Era::y2000, Era::older};
constexpr std::array kVodSorts = {VodSort::provider, VodSort::name, VodSort::rating, VodSort::newest};

// The country or language chips: "All", then the most frequent codes with their counts.
template<typename Entry>
std::vector<FilterChip> pickChips(const std::vector<std::pair<const Entry *, int>> &found, const QSet<QString> &chosen)
{
    // Takes the front of `found` as it comes, so the caller must pass it with the most frequent
    // entries first. With 30 entries found there are 25 chips: "All" and the first 24.
    std::vector<FilterChip> chips;
    const auto offered = std::min<std::size_t>(found.size(), kOfferedMost);
    chips.reserve(offered + 1);
    chips.push_back({tr(QStringLiteral("All")), chosen.isEmpty()});
    for (std::size_t i = 0; i < offered; ++i) {
        const auto &[entry, count] = found[i];
        // The count is part of the label, so a changed count makes FilterChipList::set reset its
        // rows instead of updating them in place.
        chips.push_back({entry->name + QStringLiteral("  ") + QString::number(count), chosen.contains(entry->code)});
    }
    return chips;
}

// The code of pick chip `index` (1 and up; 0 is "All"), or none past the offered ones.
template<typename Entry>
const QString *pickedCode(const std::vector<std::pair<const Entry *, int>> &found, int index)
{
    // The same limit as in pickChips, so only a chip that was offered can be picked. With 30
    // entries found, index 24 gives the code of found[23] and index 25 gives none.
    const auto offered = std::min<std::size_t>(found.size(), kOfferedMost);
    if (index < 1 || static_cast<std::size_t>(index) > offered)
        return nullptr;
    // Points into the entry itself, not into `found`, so it stays good for as long as the entry
    // does.
    return &found[static_cast<std::size_t>(index) - 1].first->code;
}

// For sections where one value holds at a time: the chip equal to `current` is selected, and none
// is if `current` is not in the table.
template<typename Value, std::size_t N, typename Label>
std::vector<FilterChip> valueChips(const std::array<Value, N> &values, Value current, Label label)
{
    std::vector<FilterChip> chips;
    chips.reserve(N);
    for (const Value value : values)
        chips.push_back({label(value), value == current});
    return chips;
}

template<typename Value, std::size_t N>
std::optional<Value> valueAt(const std::array<Value, N> &values, int index)
{
    // An index outside the table gives nullopt rather than a default, because the first values,
    // such as QualityFilter::any, are real choices that would change the filter.
    if (index < 0 || static_cast<std::size_t>(index) >= N)
        return std::nullopt;
    return values[static_cast<std::size_t>(index)];
}

QString languageHeading()
{
    return tr(QStringLiteral("LANGUAGE (PICK AS MANY AS YOU LIKE)"));
}

} // namespace

QString filterTitle(const QString &list, const QString &noun)
{
    if (list == FilterSheetModel::liveList())
        return tr(QStringLiteral("Filter channels"));
    // The noun is translated by itself first and then put into the translated sentence, so both
    // need an entry in the translations.
    return trf(QStringLiteral("Filter {noun}"), {{QStringLiteral("noun"), tr(noun)}});
}

std::vector<SheetSection> channelSections(const ChannelFilter &filter, const CountryCounts &countries,
                                          const LanguageCounts &languages)
{
    std::vector<SheetSection> sections;
    sections.push_back({FilterSection::quality, tr(QStringLiteral("QUALITY")),
                        valueChips(kQualities, filter.quality(), qualityLabel)});
    // Leaving out an empty section changes the list of kinds, which rebuild answers with a full
    // reset when countries first turn up.
    if (!countries.empty())
        sections.push_back({FilterSection::country, tr(QStringLiteral("COUNTRY (PICK AS MANY AS YOU LIKE)")),
                            pickChips(countries, filter.countries())});
    if (!languages.empty())
        sections.push_back({FilterSection::language, languageHeading(), pickChips(languages, filter.languages())});
    // These two chips are independent switches, and both can be on. channelChoice knows them by
    // position, 0 and 1, so a reordering here must be made there too.
    sections.push_back({FilterSection::showOnly,
                        tr(QStringLiteral("SHOW ONLY")),
                        {{tr(QStringLiteral("Favorites")), filter.favoritesOnly()},
                         {tr(QStringLiteral("With TV guide")), filter.guideOnly()}}});
    sections.push_back({FilterSection::order, tr(QStringLiteral("ORDER")),
                        valueChips(kChannelSorts, filter.sort(), channelSortLabel)});
    return sections;
}

std::vector<SheetSection> vodSections(const VodFilter &filter, const LanguageCounts &languages)
{
    std::vector<SheetSection> sections;
    std::vector<FilterChip> ratings;
    ratings.reserve(kRatingSteps.size());
    // Exact comparison of doubles works because vodChoice takes a chosen rating from this same
    // table. A minimum that is not one of the steps leaves every chip unselected.
    for (const double step : kRatingSteps)
        ratings.push_back({ratingLabel(step), filter.minRating() == step});
    sections.push_back({FilterSection::rating, tr(QStringLiteral("RATING")), std::move(ratings)});
    // Names the way years are read, so it stays English like the era labels under it.
    sections.push_back(
        {FilterSection::year, QStringLiteral("YEAR (READ FROM THE TITLE)"), valueChips(kEras, filter.era(), eraLabel)});
    if (!languages.empty())
        sections.push_back({FilterSection::language, languageHeading(), pickChips(languages, filter.languages())});
    // As on the channel sheet, vodChoice tells these chips apart by position: 0 is favourites, 1
    // is not watched yet.
    sections.push_back({FilterSection::showOnly,
                        tr(QStringLiteral("SHOW ONLY")),
                        {{tr(QStringLiteral("Favorites")), filter.favoritesOnly()},
                         {tr(QStringLiteral("Not watched yet")), filter.unwatchedOnly()}}});
    sections.push_back(
        {FilterSection::order, tr(QStringLiteral("ORDER")), valueChips(kVodSorts, filter.sort(), vodSortLabel)});
    return sections;
}

ChannelFilter channelChoice(const ChannelFilter &filter, FilterSection section, int index,
                            const CountryCounts &countries, const LanguageCounts &languages)
{
    // Each branch names only the field it changes. Any index without a chip leaves the switch by
    // `break` and ends at the unchanged filter.
    switch (section) {
    case FilterSection::quality:
        if (const auto quality = valueAt(kQualities, index))
            return filter.copyWith({.quality = quality});
        break;
    case FilterSection::country:
        // Chip 0 is "All": it empties the set, and pickChips shows an empty set as "All" selected.
        // Later chips go through pickedCode, so several countries can be chosen one after another.
        if (index == 0)
            return filter.copyWith({.countries = QSet<QString>()});
        if (const QString *code = pickedCode(countries, index))
            return filter.copyWith({.countries = toggled(filter.countries(), *code)});
        break;
    case FilterSection::language:
        if (index == 0)
            return filter.copyWith({.languages = QSet<QString>()});
        if (const QString *code = pickedCode(languages, index))
            return filter.copyWith({.languages = toggled(filter.languages(), *code)});
        break;
    case FilterSection::showOnly:
        if (index == 0)
            return filter.copyWith({.favoritesOnly = !filter.favoritesOnly()});
        if (index == 1)
            return filter.copyWith({.guideOnly = !filter.guideOnly()});
        break;
    case FilterSection::order:
        if (const auto sort = valueAt(kChannelSorts, index))
            return filter.copyWith({.sort = sort});
        break;
    // Sections of the film sheet, which the channel filter has no fields for. They are listed
    // instead of covered by a `default`, so a compiler can warn when a new section is not handled.
    case FilterSection::rating:
    case FilterSection::year:
        break;
    }
    return filter;
}

VodFilter vodChoice(const VodFilter &filter, FilterSection section, int index, const LanguageCounts &languages)
{
    switch (section) {
    case FilterSection::rating:
        // Uses the table vodSections drew the rating chips from, so the index means the same step
        // in both.
        if (const auto rating = valueAt(kRatingSteps, index))
            return filter.copyWith({.minRating = rating});
        break;
    case FilterSection::year:
        if (const auto era = valueAt(kEras, index))
            return filter.copyWith({.era = era});
        break;
    case FilterSection::language:
        if (index == 0)
            return filter.copyWith({.languages = QSet<QString>()});
        if (const QString *code = pickedCode(languages, index))
            return filter.copyWith({.languages = toggled(filter.languages(), *code)});
        break;
    case FilterSection::showOnly:
        if (index == 0)
            return filter.copyWith({.favoritesOnly = !filter.favoritesOnly()});
        if (index == 1)
            return filter.copyWith({.unwatchedOnly = !filter.unwatchedOnly()});
        break;
    case FilterSection::order:
        if (const auto sort = valueAt(kVodSorts, index))
            return filter.copyWith({.sort = sort});
        break;
    case FilterSection::quality:
    case FilterSection::country:
        break;
    }
    return filter;
}

void FilterChipList::set(std::vector<FilterChip> chips)
{
    // Also false when the lengths differ, so past this check both vectors have the same size and
    // one index serves both.
    const bool sameLabels = std::equal(chips.begin(), chips.end(), m_chips.begin(), m_chips.end(),
                                       [](const FilterChip &a, const FilterChip &b) { return a.label == b.label; });
    if (!sameLabels) {
        beginResetModel();
        m_chips = std::move(chips);
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < chips.size(); ++i) {
        // Only rows whose selection changed are announced: moving the choice from chip 1 to chip 3
        // sends two signals, and the other delegates are left alone.
        if (chips[i].selected == m_chips[i].selected)
            continue;
        m_chips[i].selected = chips[i].selected;
        const QModelIndex at = index(static_cast<int>(i));
        Q_EMIT dataChanged(at, at, {ChosenRole});
    }
}

int FilterChipList::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is one of the chips, and chips have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_chips.size());
}

QVariant FilterChipList::data(const QModelIndex &index, int role) const
{
    // Turns away indexes that are invalid, past the end or from another model, so the row can be
    // used on the vector unchecked.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FilterChip &chip = m_chips[static_cast<std::size_t>(index.row())];
    switch (role) {
    case CaptionRole:
        return chip.label;
    case ChosenRole:
        return chip.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> FilterChipList::roleNames() const
{
    return {{CaptionRole, "caption"}, {ChosenRole, "chosen"}};
}

FilterSheetModel::FilterSheetModel(QObject *parent) : QAbstractListModel(parent)
{
    // The title does not depend on the filter and has its own signal. The rebuild then fetches
    // headings and labels again in the new language.
    connect(L10n::instance(), &L10n::changed, this, [this] {
        Q_EMIT textsChanged();
        rebuild();
    });
}

FilterSheetModel::~FilterSheetModel() = default;

void FilterSheetModel::setAppState(AppState *state)
{
    // Without this the previous state would go on triggering rebuilds. If it has been destroyed,
    // the QPointer is null and Qt has already dropped the connection.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state)
        connect(m_state, &AppState::changed, this, &FilterSheetModel::rebuild);
    // setList and setNoun do not rebuild, so they must be called before this for the first
    // sections to match the list. A null state leaves the sheet without sections.
    rebuild();
}

QString FilterSheetModel::title() const
{
    return filterTitle(m_list, m_noun);
}

bool FilterSheetModel::clearEnabled() const
{
    if (!m_state)
        return false;
    return live() ? m_state->views().channelFilter().active() : m_state->views().vodFilter(m_list).active();
}

const CountryCounts &FilterSheetModel::countries()
{
    if (!m_state)
        return m_countries;
    const CatalogPtr &shown = m_state->views().shown();
    // Compares the catalog pointers, not their contents: the live list is counted again only when
    // another catalog is shown, not on each filter change that runs rebuild.
    if (shown != m_countriesOf) {
        AppState *state = m_state;
        m_countries = countriesIn(*shown->live,
                                  [state](const MediaItemPtr &item) { return state->views().liveCategoryName(*item); });
        m_countriesOf = shown;
        ++m_countryCounts;
    }
    return m_countries;
}

int FilterSheetModel::initialChip() const
{
    // Without a state there are no sections, and front() on an empty vector would be undefined.
    // Otherwise a quality of hd gives 1, and a section with nothing selected gives 0.
    if (m_sections.empty())
        return 0;
    const std::vector<FilterChip> &chips = m_sections.front().chips;
    const auto chosen = std::find_if(chips.begin(), chips.end(), [](const FilterChip &chip) { return chip.selected; });
    return chosen == chips.end() ? 0 : static_cast<int>(chosen - chips.begin());
}

void FilterSheetModel::choose(int section, int index)
{
    if (!m_state)
        return;
    // `section` is the value of KindRole, not the row. When no countries were found, language sits
    // in row 1 but its kind is 2.
    const auto kind = static_cast<FilterSection>(section);
    // Reads the same count lists as rebuild, so an index leads to the code whose chip was shown.
    // The sheet itself is not touched here; it follows when the state announces the change.
    if (live())
        m_state->setChannelFilter(channelChoice(m_state->views().channelFilter(), kind, index, countries(),
                                                m_state->views().languagesFor(m_list)));
    else
        m_state->setVodFilter(
            m_list, vodChoice(m_state->views().vodFilter(m_list), kind, index, m_state->views().languagesFor(m_list)));
}

void FilterSheetModel::clearAll()
{
    if (!m_state)
        return;
    if (live())
        m_state->setChannelFilter(ChannelFilter::empty());
    else
        m_state->setVodFilter(m_list, VodFilter::empty());
}

void FilterSheetModel::rebuild()
{
    std::vector<SheetSection> sections;
    if (m_state)
        sections = live()
            ? channelSections(m_state->views().channelFilter(), countries(), m_state->views().languagesFor(m_list))
            : vodSections(m_state->views().vodFilter(m_list), m_state->views().languagesFor(m_list));
    // Decides between updating in place and a reset. A channel sheet that gains a country section
    // goes from four kinds to five and is reset; a plain choice keeps the kinds and so the chip
    // lists with their delegates.
    const bool sameKinds = std::equal(sections.begin(), sections.end(), m_sections.begin(), m_sections.end(),
                                      [](const SheetSection &a, const SheetSection &b) { return a.kind == b.kind; });
    if (sameKinds) {
        for (std::size_t i = 0; i < sections.size(); ++i) {
            // Passes a copy, as the chips are still needed for m_sections below.
            m_chipLists[i]->set(sections[i].chips);
            // Headings are announced only when their text differs, as after a change of language.
            if (sections[i].heading != m_sections[i].heading) {
                const QModelIndex at = index(static_cast<int>(i));
                m_sections[i].heading = sections[i].heading;
                Q_EMIT dataChanged(at, at, {HeadingRole});
            }
            m_sections[i].chips = std::move(sections[i].chips);
        }
    } else {
        beginResetModel();
        // Views may still read the old lists until the reset is through.
        for (FilterChipList *chips : m_chipLists)
            chips->deleteLater();
        m_chipLists.clear();
        for (const SheetSection &section : sections) {
            auto *chips = new FilterChipList(this);
            // m_chipLists holds plain pointers, so the QML garbage collector must not delete these
            // objects. They are children of this model and go with it at the latest.
            QJSEngine::setObjectOwnership(chips, QJSEngine::CppOwnership);
            chips->set(section.chips);
            m_chipLists.push_back(chips);
        }
        m_sections = std::move(sections);
        endResetModel();
    }
    // Sent even when no row changed, because clearEnabled depends on the filter and not on the
    // rows.
    Q_EMIT filterChanged();
}

int FilterSheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_sections.size());
}

QVariant FilterSheetModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
    case KindRole:
        return static_cast<int>(m_sections[row].kind);
    case HeadingRole:
        return m_sections[row].heading;
    case ChipsRole:
        // m_chipLists runs parallel to m_sections, so one row serves both; rebuild must always
        // change them together.
        return QVariant::fromValue(static_cast<QObject *>(m_chipLists[row]));
    default:
        return {};
    }
}

QHash<int, QByteArray> FilterSheetModel::roleNames() const
{
    return {{KindRole, "kind"}, {HeadingRole, "heading"}, {ChipsRole, "chips"}};
}

// `list` and `noun` are taken by value so that they live in the coroutine's frame, not with a
// caller that may be gone after the first suspension.
QCoro::Task<> showFilterSheet(QQuickItem *context, AppState *state, QString list, QString noun)
{
    auto model = std::make_unique<FilterSheetModel>();
    model->setList(list);
    model->setNoun(noun);
    // Comes after the list and noun, since this call builds the sections from them.
    model->setAppState(state);
    QVariantMap properties;
    // The pointer stays good after the move below: ownership passes to openPopup, but the model
    // keeps its address.
    properties.insert(QStringLiteral("sheet"), QVariant::fromValue(static_cast<QObject *>(model.get())));
    // Must be read before the model is moved away in the next call.
    const Popup::Kind kind = model->live() ? Popup::Kind::ChannelFilter : Popup::Kind::VodFilter;
    co_await openPopup(context, kind, std::move(properties), std::move(model));
}

} // namespace brintle
