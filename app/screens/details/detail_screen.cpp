/*
 * Works out what the hero of a film page shows and carries out its button presses. The model keeps
 * one item and one optional details answer; its getters derive their values afresh from these, the
 * app state and the settings, so no cached text has to be kept in step. lookUp() starts a detached
 * request, and setInfo() takes the answer, ends loading and emits changed(), the signal the page's
 * properties are bound to. Presses reach activate() by id and end in the navigator, in the state's
 * marks and positions, or in the shared list actions.
 */
#include "screens/details/detail_screen.h"

#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "services/catalog/languages.h"
#include "services/diagnostics/detach.h"
#include "services/metadata/details_logic.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/details_kit.h"
#include "widgets/play_options.h"

#include <QVariantMap>

namespace brintle {

namespace {

bool blank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

} // namespace

std::optional<QString> remainingText(std::chrono::milliseconds resume, qint64 durationMs)
{
    // The division drops the started minute: a 90 minute film (5400000 ms) resumed at 1830000 ms
    // leaves 3570000 ms, which is 59.5 minutes and reads "59 min left".
    const qint64 minutes = (durationMs - resume.count()) / 60000;
    if (minutes < 1)
        return std::nullopt;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min left");
    return formatRuntime(static_cast<int>(minutes)) + QStringLiteral(" left");
}

QStringList filmChips(const MediaItem &item, const TmdbInfo *info, const std::optional<QString> &language)
{
    QStringList out;
    if (info && !blank(info->year))
        out << info->year->trimmed();
    if (info && info->runtime && *info->runtime > 0)
        out << formatRuntime(*info->runtime);
    if (const auto rating = ratingChip(item, info))
        out << *rating;
    if (info && !blank(info->certification))
        out << info->certification->trimmed();
    // The two branches differ in type, so the conditional yields a temporary optional; binding it
    // to a const reference keeps it alive to the end of the function.
    const std::optional<TechInfo> &tech = info ? info->tech : std::nullopt;
    // The resolution from the file's own data wins; the tag read from the item's name only stands
    // in for it, so the two never appear together.
    if (const auto resolution = tech ? tech->resolution() : std::nullopt)
        out << *resolution;
    else if (const auto tag = qualityTagOf(item.name))
        out << *tag;
    if (const auto channels = tech ? tech->channels() : std::nullopt)
        out << *channels;
    if (const auto name = languageText(language))
        out << *name;
    return out;
}

FilmDetailModel::FilmDetailModel(QObject *parent) : TitlePageModel(true, parent) {}

FilmDetailModel::FilmDetailModel(AppState *state, SettingsState *settings, MediaItemPtr item, QQuickItem *context,
                                 QObject *parent)
    : TitlePageModel(true, parent)
{
    m_item = std::move(item);
    m_context = context;
    setApp(state);
    setSettings(settings);
}

FilmDetailModel::~FilmDetailModel() = default;

void FilmDetailModel::lookUp()
{
    // A call without an item returns before the flag is set, so a later call can still ask.
    if (m_asked || !m_item)
        return;
    m_asked = true;
    detach(loadDetailsInto<FilmDetailModel>(this, m_state, m_item), QStringLiteral("film details"));
}

void FilmDetailModel::setInfo(TmdbInfoPtr info)
{
    // A null answer ends loading as well; the getters then fall back to the item's fields or to
    // empty values.
    m_info = std::move(info);
    m_loading = false;
    Q_EMIT changed();
}

QString FilmDetailModel::backdrop() const
{
    return m_info && !blank(m_info->backdrop) ? *m_info->backdrop : QString();
}

QString FilmDetailModel::poster() const
{
    if (m_info && !blank(m_info->poster))
        return *m_info->poster;
    return m_item && m_item->poster ? *m_item->poster : QString();
}

QString FilmDetailModel::tagline() const
{
    return m_info && !blank(m_info->tagline) ? m_info->tagline->trimmed() : QString();
}

std::optional<QString> FilmDetailModel::languageCode() const
{
    if (!m_item || !m_state)
        return std::nullopt;
    return languageCodeOf(m_item, m_state->views().vodCategoryName(*m_item));
}

QStringList FilmDetailModel::chips() const
{
    return m_item ? filmChips(*m_item, m_info.get(), languageCode()) : QStringList();
}

std::optional<std::chrono::milliseconds> FilmDetailModel::resume() const
{
    return m_state && m_item ? m_state->resumeFor(*m_item) : std::nullopt;
}

bool FilmDetailModel::autoResume() const
{
    // Without settings a stored position is used, as if the option were on.
    return m_settings ? m_settings->autoResume() : true;
}

QString FilmDetailModel::remaining() const
{
    const auto at = resume();
    if (!at)
        return {};
    // The state and the item need no check of their own here, because resume() gives a position
    // only when both are set. An unknown duration reads as 0 and ends as empty text.
    return remainingText(*at, m_state->lists().durations().value(m_item->key(), 0)).value_or(QString());
}

bool FilmDetailModel::hasProgress() const
{
    return m_state && m_item && m_state->lists().progressOf(*m_item).has_value();
}

double FilmDetailModel::progress() const
{
    return m_state && m_item ? m_state->lists().progressOf(*m_item).value_or(0.0) : 0.0;
}

MediaListPtr FilmDetailModel::shownFilms() const
{
    // Neither a missing state nor a catalog without films gives null, so the list can be handed
    // straight to the matching helpers.
    if (!m_state)
        return emptyList();
    const CatalogPtr &shown = m_state->views().shown();
    return shown && shown->movies ? shown->movies : emptyList();
}

bool FilmDetailModel::play(const MediaItemPtr &item, std::optional<std::chrono::milliseconds> at,
                           const PlayChoices &choices)
{
    if (!item || !m_navigator)
        return false;
    // No position and position 0 stay distinct on the way to the navigator: none remains an empty
    // optional, zero becomes 0.
    const std::optional<qint64> atMs = at ? std::optional<qint64>(at->count()) : std::nullopt;
    return m_navigator->play(item, atMs, choices);
}

bool FilmDetailModel::playFromStart(const MediaItemPtr &item, const PlayChoices &choices)
{
    // Becomes null if the state is destroyed while play() runs; the stored position is then left
    // alone.
    const QPointer<AppState> state = m_state;
    // Forgotten only when something plays: a refused play keeps the place to resume from.
    if (!play(item, std::nullopt, choices))
        return false;
    if (state)
        state->removePosition(*item);
    return true;
}

QCoro::Task<> FilmDetailModel::options()
{
    // The page may close while the sheet is open. Members are therefore copied into the coroutine
    // before the wait, and afterwards the model is reached only through this guarded pointer.
    const QPointer<FilmDetailModel> self(this);
    const QPointer<QQuickItem> context = m_context;
    if (!m_item || !context)
        co_return;
    const MediaItemPtr item = m_item;
    const std::optional<std::chrono::milliseconds> at = resume();
    const MediaListPtr others = versionsOf(item, shownFilms());
    auto asking = showPlayOptions(context, item, at, *others, m_settings);
    const std::optional<PlayRequest> request = co_await std::move(asking);
    // Ends without playing when the sheet gives no request, or when the model or its context item
    // has gone in the meantime.
    if (!request || !request->item || !self || !context)
        co_return;
    // A missing start means from the beginning and also forgets the stored position. A start of 0
    // counts as present, so it goes through play() and leaves that position stored.
    if (request->start)
        self->play(request->item, request->start, request->choices);
    else
        self->playFromStart(request->item, request->choices);
}

void FilmDetailModel::activate(const QString &id)
{
    if (!m_state || !m_item)
        return;
    const auto at = resume();
    if (id == QLatin1String("play")) {
        // Tests the same condition as buttonList(), so the action fits the label. The else branch
        // starts without a position but, unlike "startOver", doesn't remove the stored one.
        if (at && autoResume())
            play(m_item, at);
        else
            play(m_item, std::nullopt);
    } else if (id == QLatin1String("startOver")) {
        playFromStart(m_item);
    } else if (id == QLatin1String("resume")) {
        // If the position has vanished since the button was drawn, `at` is empty and the film is
        // opened without a start position.
        play(m_item, at);
    } else if (id == QLatin1String("options")) {
        detach(options(), QStringLiteral("play options"));
    } else if (id == QLatin1String("watched")) {
        // The mark is read at the moment of the press, so the flip goes by the current state and
        // not by what the label showed.
        m_state->setWatched({m_item}, !m_state->lists().isWatched(*m_item));
    } else {
        runListAction(id, m_context, m_state, m_item, m_info.get(), m_launcher);
    }
}

} // namespace brintle
