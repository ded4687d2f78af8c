/*
 * Works out what the quick-look sheet shows and does for one title, and opens that sheet. The
 * constructor starts the details lookup; until setInfo is called the getters have only the item to
 * go by, afterwards they prefer the details and fall back to the item where it has the same field.
 * Changes of the app state and the settings are passed on as changed, so the sheet reads its
 * properties again. A button press comes back through activate, which either changes the user's
 * marks or asks the sheet to close and then navigates.
 */
#include "widgets/peek.h"

#include "controls/popup_layer.h"
#include "controls/toast.h"
#include "l10n/added_texts.h"
#include "l10n/l10n.h"
#include "services/catalog/vod_filter.h"
#include "services/diagnostics/detach.h"
#include "services/diagnostics/nav_guard.h"
#include "services/metadata/details_logic.h"
#include "services/playback/play_choices.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/details_kit.h"

#include <QUrl>
#include <QVariantMap>

namespace brintle {

namespace {

// Text of spaces alone counts as missing, so it does not keep a fallback from being used.
bool blank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

} // namespace

PeekModel::PeekModel(AppState *state, SettingsState *settings, Navigator *navigator, MediaItemPtr item,
                     QQuickItem *context, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_settings(settings),
      m_navigator(navigator),
      m_item(std::move(item)),
      m_context(context)
{
    if (m_state)
        connect(m_state, &AppState::changed, this, &PeekModel::changed);
    if (m_settings)
        connect(m_settings, &SettingsState::changed, this, &PeekModel::changed);
    // Uses m_item, since the parameter was moved from in the initialiser list.
    detach(loadDetailsInto<PeekModel>(this, m_state, m_item), QStringLiteral("peek details"));
}

PeekModel::~PeekModel() = default;

void PeekModel::setInfo(TmdbInfoPtr info)
{
    // A null info is a valid end of the lookup too: loading still stops, and plot() goes from
    // "Loading…" to its final text when the item has none either.
    m_info = std::move(info);
    m_loading = false;
    Q_EMIT changed();
}

QString PeekModel::poster() const
{
    if (m_info && m_info->poster)
        return *m_info->poster;
    return m_item && m_item->poster ? *m_item->poster : QString();
}

QString PeekModel::plot() const
{
    // The details' text comes first, then the item's own. The placeholder depends on m_loading, so
    // "No description" does not show while the lookup may still bring one.
    if (m_info && !blank(m_info->overview))
        return *m_info->overview;
    if (m_item && !blank(m_item->plot))
        return *m_item->plot;
    return m_loading ? brintle::tr(QStringLiteral("Loading…"))
                     : brintle::tr(QStringLiteral("No description from your provider."));
}

std::optional<int> PeekModel::year() const
{
    if (m_info && m_info->year) {
        bool ok = false;
        // The details carry the year as text. "2021" gives 2021; text that is no whole number is
        // passed over and the item's year is used.
        const int value = m_info->year->toInt(&ok);
        if (ok)
            return value;
    }
    return m_item ? yearOf(m_item) : std::nullopt;
}

std::optional<QString> PeekModel::rating() const
{
    // One decimal, so 7.86 reads "7.9". The item's rating is text already and is only trimmed.
    if (m_info && m_info->voteAverage)
        return QString::number(*m_info->voteAverage, 'f', 1);
    if (m_item && !blank(m_item->rating))
        return m_item->rating->trimmed();
    return std::nullopt;
}

QStringList PeekModel::chips() const
{
    QStringList out;
    if (const auto y = year())
        out << QString::number(*y);
    if (m_info && m_info->runtime && *m_info->runtime > 0)
        out << formatRuntime(*m_info->runtime);
    // A zero rating is left out in both spellings: a vote average of 0 comes from rating() as
    // "0.0", while the item's text may be a plain "0".
    if (const auto r = rating(); r && *r != QLatin1String("0") && *r != QLatin1String("0.0"))
        out << QStringLiteral("★ ") + *r;
    if (m_info && !blank(m_info->certification))
        out << *m_info->certification;
    if (series())
        out << brintle::tr(QStringLiteral("Series"));
    return out;
}

QString PeekModel::genres() const
{
    return m_info ? m_info->genres.join(QStringLiteral(" · ")) : QString();
}

bool PeekModel::hasProgress() const
{
    return m_state && m_item && m_state->lists().progressOf(*m_item).has_value();
}

double PeekModel::progress() const
{
    // An item without stored progress gives 0.0 here; hasProgress() tells that apart from a stored
    // zero.
    return m_state && m_item ? m_state->lists().progressOf(*m_item).value_or(0.0) : 0.0;
}

std::optional<std::chrono::milliseconds> PeekModel::resume() const
{
    // A series has no position of its own here, so its buttons and play() do not offer one.
    if (!m_state || !m_item || series())
        return std::nullopt;
    return m_state->resumeFor(*m_item);
}

bool PeekModel::autoResume() const
{
    // Without settings, resuming is taken as on.
    return m_settings ? m_settings->autoResume() : true;
}

std::vector<PeekModel::Button> PeekModel::buttonList() const
{
    // The order is what the sheet shows, with the filled main action first. A series gets episodes
    // and favorite; anything else gets play, details, favorite and watched. The ids have to match
    // those that activate() compares.
    std::vector<Button> out;
    const bool watched = m_state && m_item && m_state->lists().isWatched(*m_item);
    const bool favorite = m_state && m_item && m_state->lists().isFavorite(*m_item);
    if (series()) {
        out.push_back(
            {QStringLiteral("episodes"), brintle::tr(QStringLiteral("Episodes")), QStringLiteral("list"), true});
    } else {
        QString label;
        // The label has to agree with what play() does. A stored position gives "Resume" with the
        // time when auto-resume is on, and "Play from start" when it is off, as play() then passes
        // no position. Without a position the watched mark picks "Watch again" or "Play".
        if (const auto at = resume())
            label = autoResume() ? brintle::tr(QStringLiteral("Resume")) + QLatin1Char(' ') + clock(*at)
                                 : brintle::tr(QStringLiteral("Play from start"));
        else
            label = watched ? brintle::tr(QStringLiteral("Watch again")) : brintle::tr(QStringLiteral("Play"));
        out.push_back({QStringLiteral("play"), label, QStringLiteral("play_arrow"), true});
        out.push_back({QStringLiteral("details"), brintle::tr(QStringLiteral("Full details")),
                       QStringLiteral("info_outline"), false});
    }
    out.push_back({QStringLiteral("favorite"),
                   favorite ? brintle::tr(QStringLiteral("In My list")) : brintle::tr(QStringLiteral("My list")),
                   favorite ? QStringLiteral("favorite") : QStringLiteral("favorite_border"), false});
    if (!series())
        out.push_back(
            {QStringLiteral("watched"),
             watched ? brintle::tr(QStringLiteral("Mark not watched")) : brintle::tr(QStringLiteral("Mark watched")),
             watched ? QStringLiteral("visibility_off") : QStringLiteral("check_circle_outline"), false});
    return out;
}

QVariantList PeekModel::buttons() const
{
    QVariantList out;
    // QML can't read the plain struct, so each button becomes a map whose keys are the names the
    // sheet looks up.
    for (const Button &b : buttonList())
        out.append(QVariantMap{{QStringLiteral("id"), b.id},
                               {QStringLiteral("label"), b.label},
                               {QStringLiteral("icon"), b.icon},
                               {QStringLiteral("filled"), b.filled}});
    return out;
}

void PeekModel::activate(const QString &id)
{
    if (!m_state || !m_item)
        return;
    // The play and watched ids are refused for a series here as well, matching buttonList(). An
    // unknown id does nothing.
    if (id == QLatin1String("play") && !series())
        play();
    else if (id == QLatin1String("episodes") || id == QLatin1String("details"))
        open();
    else if (id == QLatin1String("favorite"))
        m_state->toggleFavorite(*m_item);
    else if (id == QLatin1String("watched") && !series())
        m_state->setWatched({m_item}, !m_state->lists().isWatched(*m_item));
}

void PeekModel::play()
{
    // Everything is taken first: the sheet and this object go as it closes.
    const QPointer<QQuickItem> context = m_context;
    const QPointer<Navigator> navigator = m_navigator;
    const MediaItemPtr item = m_item;
    // Left empty when auto-resume is off, so the player is asked to start without a position.
    const std::optional<std::chrono::milliseconds> at = autoResume() ? resume() : std::nullopt;
    // The guard is asked last, once the context and the navigator are known to exist.
    if (!context || !navigator || !NavGuard::allow())
        return;
    // The player needs an address; the sheet stays so the user sees which title it was.
    if (!item->url || item->url->isEmpty()) {
        toast(context, brintle::tr(QString::fromLatin1(kNoStreamAddress)));
        return;
    }
    Q_EMIT closeRequested();
    // Receivers of closeRequested have run by now, so the navigator is tested again. Only locals
    // are used from here on, as in open().
    if (navigator)
        navigator->openPlayer({.item = item, .atMs = at ? std::optional<qint64>(at->count()) : std::nullopt});
}

void PeekModel::open()
{
    // Copied before closeRequested for the same reason as in play(): the members may be gone once
    // the signal returns.
    const QPointer<Navigator> navigator = m_navigator;
    const MediaItemPtr item = m_item;
    Q_EMIT closeRequested();
    if (navigator)
        navigator->openItem(item);
}

QCoro::Task<> showPeek(QQuickItem *context, MediaItemPtr item, ScreenObjects objects)
{
    if (!item)
        co_return;
    auto model =
        std::make_unique<PeekModel>(objects.app, objects.settings, objects.navigator, std::move(item), context);
    QVariantMap properties;
    // The sheet gets a plain pointer, taken before the model is moved into openPopup below; after
    // that move model.get() would be null.
    properties.insert(QStringLiteral("sheet"), QVariant::fromValue(static_cast<QObject *>(model.get())));
    // Built before it is awaited: GCC 12 destroys a temporary inside co_await twice.
    auto opening = openPopup(context, Popup::Kind::Peek, std::move(properties), std::move(model));
    co_await std::move(opening);
}

} // namespace brintle
