/*
 * Turns one live channel, the application state and a clock into the values that the channel page
 * binds to. Setting the channel, the app, the clock or the tab, or a change announced by the app,
 * leads to rebuild(), which empties the derived members, fills them again and emits a single
 * `changed`. The build steps share m_rows, m_now, m_title and m_providerName, so the names and the
 * time must be settled before they run. The getters at the end only convert the stored results
 * into variant lists for QML and work nothing out from the guide again.
 */
#include "screens/details/channel_details_screen.h"
#include "navigation/navigator.h"

#include "l10n/added_texts.h"
#include "l10n/l10n.h"
#include "services/catalog/channel_merge.h"
#include "services/catalog/countries.h"
#include "services/catalog/languages.h"
#include "services/guide/time_format.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/channel_sheet.h"

#include <algorithm>

namespace brintle {

namespace {

// Counts the rows kept, not the programmes looked at.
constexpr int kMostProgrammes = 48;
constexpr int kMostSimilar = 18;
// The two spans frame the Today tab: at 20:00 it reaches from 17:00 to 20:00 the next day.
constexpr qint64 kHoursBack = 3;
constexpr qint64 kHoursAhead = 24;

QString tr(const char *text)
{
    return brintle::tr(QString::fromUtf8(text));
}

// A missing value becomes an invalid QVariant, which keeps it apart from a text that is empty.
QVariant valueOr(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

QString clockTime(const QDateTime &time)
{
    return fmtTime(time, false);
}

std::optional<QString> qualityLabel(const QString &channelName)
{
    // 0 is a real answer here (SD), so the result can't be tested as true or false. Values without
    // a case give no label.
    switch (channelQuality(channelName)) {
    case 4:
        return QStringLiteral("4K");
    case 3:
        return tr("Full HD");
    case 2:
        return QStringLiteral("HD");
    case 0:
        return QStringLiteral("SD");
    default:
        return std::nullopt;
    }
}

ChannelDetailsModel::ChannelDetailsModel(QObject *parent) : QObject(parent) {}

ChannelDetailsModel::~ChannelDetailsModel() = default;

void ChannelDetailsModel::setClock(Clock clock)
{
    // Functions can't be compared, so every call rebuilds, even with the same clock.
    m_clock = std::move(clock);
    rebuild();
}

QDateTime ChannelDetailsModel::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void ChannelDetailsModel::setItem(const QVariant &item)
{
    // A variant that holds no MediaItemPtr yields a null pointer, which empties the page.
    setChannel(item.value<MediaItemPtr>());
}

void ChannelDetailsModel::setChannel(MediaItemPtr channel)
{
    // Compares pointers, not contents: another object for the same channel counts as a new item.
    if (m_item == channel)
        return;
    m_item = std::move(channel);
    // Sent before the rebuild, so a handler of this signal still reads the previous channel's rows
    // and title.
    Q_EMIT itemChanged();
    rebuild();
}

void ChannelDetailsModel::setApp(AppState *app)
{
    if (m_app == app)
        return;
    // Without this the former app would go on triggering rebuilds of a page that no longer shows
    // it.
    if (m_app)
        disconnect(m_app, nullptr, this, nullptr);
    m_app = app;
    if (m_app)
        connect(m_app, &AppState::changed, this, &ChannelDetailsModel::rebuild);
    Q_EMIT appChanged();
    rebuild();
}

void ChannelDetailsModel::setSettings(SettingsState *settings)
{
    // No rebuild: the settings are only read when a programme row is pressed.
    if (m_settings == settings)
        return;
    m_settings = settings;
    Q_EMIT settingsChanged();
}

void ChannelDetailsModel::setTab(int tab)
{
    // Out of range numbers move to the nearest tab: -1 becomes 0 and 7 becomes 3.
    tab = std::clamp(tab, 0, 3);
    if (m_tab == tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
    // No content depends on the tab, but the rebuild reads the clock again, so what is on now is
    // brought up to date.
    rebuild();
}

QStringList ChannelDetailsModel::tabs()
{
    return {tr("Today"), tr("Details"), tr("Other copies"), tr("Similar channels")};
}

void ChannelDetailsModel::rebuild()
{
    // Everything is emptied first because without an item or an app nothing below refills it.
    m_rows.clear();
    m_now = -1;
    m_nowLine.clear();
    m_chips.clear();
    m_actions.clear();
    m_facts.clear();
    m_copies.clear();
    m_similar.clear();
    m_title = m_item ? m_item->name : QString();
    if (m_item && m_app) {
        m_title = currentChannelName(*m_app, *m_item);
        // A name of the user's says nothing of the picture or the country: the provider's does.
        const ChannelEdit *edit = m_app->lists().channelEdits().find(m_item->key());
        // An edit that carries no provider name falls back to the item's own name.
        m_providerName = edit && !edit->providerName.isEmpty() ? edit->providerName : m_item->name;
        // One reading of the clock serves the whole build, and press() later judges the rows by
        // the same moment.
        m_builtAt = now();
        buildProgrammes(m_builtAt);
        const QString categoryName = m_app->views().liveCategoryName(*m_item);
        const Country *country = countryOf(categoryName);
        // The category has the first word on the country; the channel's name is only tried when
        // the category gives none.
        if (!country)
            country = countryOf(m_providerName);
        const std::optional<QString> code = languageCodeOf(m_item, categoryName);
        const QString countryName = country ? country->name : QString();
        const QString language = code ? languageName(*code) : QString();
        buildChips(categoryName, countryName, language);
        buildFacts(categoryName, countryName, language);
        buildLists();
    }
    // Comes last, so that readers woken by it find all the lists complete.
    Q_EMIT changed();
}

// Fills m_rows and m_now from the guide, then the actions and the "until" line, both of which
// depend on m_now.
void ChannelDetailsModel::buildProgrammes(const QDateTime &now)
{
    const AppState &app = *m_app;
    const MediaItem &channel = *m_item;
    const ProgrammeListPtr list = app.programmesFor(channel);
    const QDateTime from = now.addSecs(-kHoursBack * 3600);
    const QDateTime to = now.addSecs(kHoursAhead * 3600);
    int next = -1;
    for (const Programme &programme : list ? *list : ProgrammeList()) {
        if (static_cast<int>(m_rows.size()) == kMostProgrammes)
            break;
        // Only programmes that overlap the window stay. At 20:00 one from 16:30 to 17:30 is kept,
        // while one that stops at exactly 17:00 is not.
        if (programme.stop <= from || programme.start >= to)
            continue;
        // The start belongs to the programme and the stop does not: at 21:00 sharp a 20:00 to
        // 21:00 programme is over and the one starting at 21:00 is on.
        Row row{programme, programme.start <= now && now < programme.stop, Mark::none};
        const int index = static_cast<int>(m_rows.size());
        // When guide entries overlap, several rows can be flagged as on now; the first of them
        // supplies the title, the description and the line.
        if (row.now && m_now < 0)
            m_now = index;
        if (programme.start > now && next < 0)
            next = index;
        // The first match wins: a future programme with a reminder shows the reminder, and a
        // finished one with neither catch-up nor reminder keeps no mark.
        if (row.now)
            row.mark = Mark::now;
        else if (app.details().catchUpFor(channel, programme, now))
            row.mark = Mark::catchUp;
        else if (app.reminderBook().has(channel, programme))
            row.mark = Mark::reminder;
        else if (programme.start > now)
            row.mark = Mark::future;
        m_rows.push_back(std::move(row));
    }

    const bool favorite = app.lists().isFavorite(channel);
    m_actions.push_back({QStringLiteral("live"), tr("Watch live"), QStringLiteral("live_tv"), true});
    // Offered only when the programme on air can be played from catch-up.
    if (m_now >= 0 && app.details().catchUpFor(channel, m_rows[static_cast<size_t>(m_now)].programme, now))
        m_actions.push_back({QStringLiteral("start"), tr("From the start"), QStringLiteral("history")});
    m_actions.push_back({QStringLiteral("favorite"), favorite ? tr("In My list") : tr("My list"),
                         favorite ? QStringLiteral("star") : QStringLiteral("star_border")});
    m_actions.push_back({QStringLiteral("collection"), tr("Collection"), QStringLiteral("bookmark")});
    m_actions.push_back({QStringLiteral("options"), tr("Channel options"), QStringLiteral("tune")});

    // The actions above are wanted even without a guide, so this exit has to come after them.
    if (m_now < 0)
        return;
    const Programme &on = m_rows[static_cast<size_t>(m_now)].programme;
    // Nothing later in the kept rows: the line ends with the stop time.
    if (next < 0) {
        m_nowLine = brintle::trf(QStringLiteral("until {end}"), {{QStringLiteral("end"), clockTime(on.stop)}});
        return;
    }
    const Programme &after = m_rows[static_cast<size_t>(next)].programme;
    // For a programme that stops at 21:00, followed by News, this reads "until 9:00 PM  ·  Next:
    // News 9:00 PM".
    m_nowLine = brintle::trf(QStringLiteral("until {end}  ·  Next: {title} {start}"),
                             {{QStringLiteral("end"), clockTime(on.stop)},
                              {QStringLiteral("title"), after.title},
                              {QStringLiteral("start"), clockTime(after.start)}});
}

void ChannelDetailsModel::buildChips(const QString &categoryName, const QString &country, const QString &language)
{
    if (!categoryName.isEmpty())
        m_chips << categoryLabel(categoryName);
    // Read from the provider's name, so renaming a channel does not lose its quality chip.
    if (const auto quality = qualityLabel(m_providerName))
        m_chips << *quality;
    if (!country.isEmpty())
        m_chips << country;
    if (!language.isEmpty())
        m_chips << language;
    // These two stay English in every language.
    if (m_item->arch > 0)
        m_chips << QString::number(m_item->arch) + QStringLiteral(" days of catch-up");
    if (m_app->views().isDead(*m_item))
        m_chips << QStringLiteral("Offline at the last check");
}

void ChannelDetailsModel::buildFacts(const QString &categoryName, const QString &country, const QString &language)
{
    const AppState &app = *m_app;
    const MediaItem &channel = *m_item;
    const QString key = channel.key();
    const ChannelEdit *edit = app.lists().channelEdits().find(key);
    const auto text = [](const QString &value) { return std::optional<QString>(value); };
    // Three outcomes: "Offline" for a dead channel, "Online" when only others are dead, and no
    // value while no dead channel is known at all.
    std::optional<QString> lastCheck;
    if (app.views().isDead(channel))
        lastCheck = tr("Offline");
    else if (!app.views().deadKeys().isEmpty())
        lastCheck = tr("Online");
    const std::vector<Fact> rows{
        {tr("Name"), text(m_title)},
        {tr("Provider name"), edit && edit->name ? text(edit->providerName) : std::nullopt},
        {tr("Category"), text(categoryName)},
        {tr("Country"), text(country)},
        {tr("Language"), text(language)},
        {tr("Picture"), qualityLabel(m_providerName)},
        {tr("Guide id"), channel.epg},
        {tr("Catch-up"),
         channel.arch < 1 ? tr("Not kept by the provider") : QString::number(channel.arch) + QStringLiteral(" days")},
        {tr("Last check"), lastCheck},
        {tr("In My list"), app.lists().isFavorite(channel) ? tr("Yes") : tr(kNo)},
        {tr("Pinned"), app.editing().isPinned(key) ? std::optional<QString>(tr("Yes")) : std::nullopt},
    };
    m_facts = shownFacts(rows);
}

void ChannelDetailsModel::buildLists()
{
    // Set before the exit below, so the copies do not depend on a live list being shown.
    m_copies = m_app->views().alternatesFor(*m_item);
    const CatalogPtr &shown = m_app->views().shown();
    if (!shown || !shown->live)
        return;
    const QString key = m_item->key();
    for (const MediaItemPtr &channel : *shown->live) {
        // The first 18 matches in catalogue order are taken, which also ends the walk early in a
        // large library.
        if (static_cast<int>(m_similar.size()) == kMostSimilar)
            break;
        // Compared by key, so the channel is left out of its own list even when the catalogue
        // holds it as another object.
        if (channel->cat == m_item->cat && channel->key() != key)
            m_similar.push_back(channel);
    }
}

QString ChannelDetailsModel::nowTitle() const
{
    return m_now >= 0 ? m_rows[static_cast<size_t>(m_now)].programme.title : QString();
}

QString ChannelDetailsModel::nowDescription() const
{
    return m_now >= 0 ? m_rows[static_cast<size_t>(m_now)].programme.desc.value_or(QString()) : QString();
}

QVariantList ChannelDetailsModel::actions() const
{
    QVariantList out;
    for (const Action &action : m_actions)
        out.append(QVariantMap{{QStringLiteral("id"), action.id},
                               {QStringLiteral("label"), action.label},
                               {QStringLiteral("icon"), action.icon},
                               {QStringLiteral("filled"), action.filled}});
    return out;
}

QVariantList ChannelDetailsModel::programmes() const
{
    // Indexed by the numeric value of Mark, so the order must follow the enum: reminder is 3 and
    // gives "reminder". A new mark needs its text at the same place.
    static const QString marks[] = {QString(), QStringLiteral("now"), QStringLiteral("catchUp"),
                                    QStringLiteral("reminder"), QStringLiteral("future")};
    QVariantList out;
    for (const Row &row : m_rows)
        out.append(QVariantMap{{QStringLiteral("title"), row.programme.title},
                               {QStringLiteral("time"), clockTime(row.programme.start)},
                               {QStringLiteral("description"), row.programme.desc.value_or(QString())},
                               {QStringLiteral("now"), row.now},
                               {QStringLiteral("mark"), marks[static_cast<int>(row.mark)]}});
    return out;
}

QVariantList ChannelDetailsModel::facts() const
{
    QVariantList out;
    // Each pair is wrapped in a QVariant because appending a bare QVariantList would add its two
    // elements to the outer list instead of one nested pair.
    for (const Fact &fact : m_facts)
        out.append(QVariant(QVariantList{fact.label, valueOr(fact.value)}));
    return out;
}

QVariantList ChannelDetailsModel::copies() const
{
    QVariantList out;
    for (const MediaItemPtr &copy : m_copies)
        out.append(QVariantMap{{QStringLiteral("name"), copy->name},
                               {QStringLiteral("detail"), qualityLabel(copy->name).value_or(QString())}});
    return out;
}

QVariantList ChannelDetailsModel::similar() const
{
    QVariantList out;
    // The empty detail keeps these maps in the same form as those of copies().
    for (const MediaItemPtr &channel : m_similar)
        out.append(QVariantMap{{QStringLiteral("name"), channel->name}, {QStringLiteral("detail"), QString()}});
    return out;
}

void ChannelDetailsModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    // No rebuild, since nothing shown is derived from the navigator.
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

} // namespace brintle
