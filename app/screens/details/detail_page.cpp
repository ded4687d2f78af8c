/*
 * Holds the shared base of the film and series page models, and the helpers that turn their data
 * into buttons, chips, people and facts for QML. The setters store what the page gives them and
 * announce a real change, mostly through `changed`, on which the page reads its properties again.
 * The base also passes on changes of the interface language, of the app state and, where asked
 * for, of the settings. Buttons are built by appendListButtons and come back by id through
 * runListAction, so the ids in the two must match. Blank and missing texts are mostly filtered out
 * in shownText and joinedParts.
 */
#include "screens/details/detail_page.h"

#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "services/catalog/languages.h"
#include "services/diagnostics/detach.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/collections_sheet.h"
#include "widgets/details_kit.h"

#include <QVariantMap>

#include <algorithm>

namespace brintle {

TitlePageModel::TitlePageModel(bool followSettings, QObject *parent) : QObject(parent), m_followSettings(followSettings)
{
    // The page's words (tabs, buttons, chips) are the interface language's.
    connect(L10n::instance(), &L10n::changed, this, &TitlePageModel::changed);
}

TitlePageModel::~TitlePageModel() = default;

AppState *TitlePageModel::app() const
{
    return m_state;
}

SettingsState *TitlePageModel::settings() const
{
    return m_settings;
}

void TitlePageModel::setApp(AppState *state)
{
    if (m_state == state)
        return;
    // Cuts just the link made here by its handle, so other connections between the two objects
    // survive. On the first call the handle is still empty and nothing happens.
    disconnect(m_stateLink);
    m_state = state;
    if (m_state)
        m_stateLink = connect(m_state, &AppState::changed, this, &TitlePageModel::changed);
    Q_EMIT changed();
}

void TitlePageModel::setSettings(SettingsState *settings)
{
    if (m_settings == settings)
        return;
    disconnect(m_settingsLink);
    m_settings = settings;
    // A page that doesn't follow the settings stores them silently: neither their changes nor
    // their replacement refreshes it.
    if (m_settings && m_followSettings)
        m_settingsLink = connect(m_settings, &SettingsState::changed, this, &TitlePageModel::changed);
    if (m_followSettings)
        Q_EMIT changed();
}

void TitlePageModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

QVariant TitlePageModel::itemVariant() const
{
    // No item gives an invalid variant rather than one holding a null pointer.
    return m_item ? QVariant::fromValue(m_item) : QVariant();
}

void TitlePageModel::setItemVariant(const QVariant &item)
{
    const auto ptr = item.value<MediaItemPtr>();
    // Compares pointers, so a new object for the same title is announced as a change. The details
    // are not looked up again from here.
    if (ptr == m_item)
        return;
    m_item = ptr;
    Q_EMIT changed();
}

void TitlePageModel::setContext(QQuickItem *context)
{
    if (m_context == context)
        return;
    m_context = context;
    Q_EMIT changed();
}

void TitlePageModel::setTab(int tab)
{
    // The range comes from the derived page's own tab list: with three tabs 0 to 2 are accepted,
    // and 3 leaves the current tab alone.
    if (tab < 0 || tab >= tabList().size() || tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT changed();
}

QVariantList buttonVariants(const std::vector<DetailButton> &buttons)
{
    QVariantList out;
    for (const DetailButton &b : buttons)
        out.append(QVariantMap{{QStringLiteral("id"), b.id},
                               {QStringLiteral("label"), b.label},
                               {QStringLiteral("icon"), b.icon},
                               {QStringLiteral("filled"), b.filled}});
    return out;
}

// Adds to the end of `out` and keeps what is there, so a page puts its own buttons first by
// pushing them before the call.
void appendListButtons(std::vector<DetailButton> &out, const AppState &state, const MediaItem &item,
                       const TmdbInfo *info)
{
    const bool favorite = state.lists().isFavorite(item);
    out.push_back({QStringLiteral("favorite"),
                   favorite ? brintle::tr(QStringLiteral("In My list")) : brintle::tr(QStringLiteral("My list")),
                   favorite ? QStringLiteral("favorite") : QStringLiteral("favorite_border")});
    const QString key = item.key();
    const auto &collections = state.lists().collections();
    // One collection containing the item's key is enough for the filled bookmark.
    const bool collected = std::any_of(collections.begin(), collections.end(),
                                       [&key](const auto &collection) { return collection.second.contains(key); });
    out.push_back(
        {QStringLiteral("collection"),
         collected ? brintle::tr(QStringLiteral("In a collection")) : brintle::tr(QStringLiteral("Collection")),
         collected ? QStringLiteral("bookmark") : QStringLiteral("bookmark_border")});
    // `info` may be null while there are no details, and a blank trailer key gets no button
    // either.
    if (info && shownText(info->trailer))
        out.push_back(
            {QStringLiteral("trailer"), brintle::tr(QStringLiteral("Trailer")), QStringLiteral("ondemand_video")});
}

// True means that the id was one of these, not that something opened: "collection" without a
// context still returns true. A missing state or item returns false for every id, as an unknown id
// does.
bool runListAction(const QString &id, QQuickItem *context, AppState *state, const MediaItemPtr &item,
                   const TmdbInfo *info, const std::shared_ptr<UrlLauncher> &launcher)
{
    if (!state || !item)
        return false;
    if (id == QLatin1String("favorite")) {
        state->toggleFavorite(*item);
    } else if (id == QLatin1String("collection")) {
        if (context)
            detach(showCollectionsSheet(context, item, state), QStringLiteral("collections sheet"));
    } else if (id == QLatin1String("trailer")) {
        if (info && info->trailer)
            (void)Trailers(launcher).open(*info->trailer);
    } else {
        return false;
    }
    return true;
}

std::optional<QString> shownText(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

std::optional<QString> joinedParts(const QStringList &parts, const QString &with)
{
    QStringList kept;
    // Blank parts are dropped before joining, so no separator is left dangling: " 2019 ", "" and
    // "Drama" joined with ", " give "2019, Drama".
    for (const QString &part : parts)
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(with);
}

std::optional<QString> starOf(const std::optional<QString> &rating)
{
    const auto text = shownText(rating);
    // Compared as text after trimming, so " 0 " is dropped as well.
    if (!text || *text == QLatin1String("0") || *text == QLatin1String("0.0"))
        return std::nullopt;
    return QStringLiteral("★ ") + *text;
}

std::optional<QString> ratingChip(const MediaItem &item, const TmdbInfo *info)
{
    // A vote from the details takes precedence: 7.34 gives "7.3". A vote of 0 becomes "0.0" and so
    // gives no chip, even when the item has a rating of its own.
    return starOf(info && info->voteAverage ? std::optional(QString::number(*info->voteAverage, 'f', 1)) : item.rating);
}

std::optional<QString> languageText(const std::optional<QString> &code)
{
    if (!code)
        return std::nullopt;
    QString name = languageName(*code);
    // An empty name counts as no language, so callers need not test for blank text.
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

QVariantList peopleVariants(const TmdbInfo *info)
{
    QVariantList out;
    if (!info)
        return out;
    // A missing role or photo becomes an empty string, so each map has the same three keys with
    // text in them.
    for (const Person &person : info->people)
        out.append(QVariantMap{{QStringLiteral("name"), person.name},
                               {QStringLiteral("role"), person.role.value_or(QString())},
                               {QStringLiteral("photo"), person.photo.value_or(QString())}});
    return out;
}

QVariantList factPairs(const FactRows &rows)
{
    QVariantList out;
    // The outer QVariant keeps each pair nested; a bare QVariantList would be spliced into `out`
    // as two separate entries.
    for (const auto &[label, value] : rows)
        out.append(QVariant(QVariantList{label, value ? QVariant(*value) : QVariant()}));
    return out;
}

} // namespace brintle
