/*
 * Runs the overlay's sheets, their buttons and the sleep timer, on top of the PlayerView it is
 * given. A button's id arrives in press, which acts at once or starts a pick coroutine; that one
 * builds the content, waits in openSheet for a row and hands it to the matching choose method.
 * Sheets open one at a time, tracked through the player's sheetOpened and sheetClosed. The player
 * is held by reference and must outlive this object, while the session and engine are looked up on
 * each use because they can be absent. The changed signal tells the overlay to read buttons and
 * texts again.
 */
#include "screens/player/player_sheets.h"

#include "controls/popup_layer.h"
#include "l10n/l10n.h"
#include "screens/player/player_view.h"
#include "screens/settings/shader_screen.h"
#include "services/diagnostics/detach.h"
#include "state/app_state.h"
#include "state/playback_session.h"
#include "state/playback_timings.h"
#include "state/settings_state.h"
#include "widgets/button_row_model.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

#include <algorithm>

namespace brintle {

PlayerSheets::PlayerSheets(PlayerView &player, QObject *parent) : QObject(parent), m_player(player)
{
    // Texts made here are in the language in use: a change announces them again.
    connect(L10n::instance(), &L10n::changed, this, &PlayerSheets::changed);
    m_sleepTimer.setSingleShot(true);
    // The end time is cleared and announced before leaving, so the overlay no longer shows a
    // running sleep timer while the player closes.
    connect(&m_sleepTimer, &QTimer::timeout, this, [this] {
        m_sleepAt.reset();
        m_countdown.stop();
        Q_EMIT changed();
        // The player closes whatever the overlay shows: Back would only hide shown controls,
        // and playback would go on all night.
        if (m_player.showing())
            m_player.leave();
    });
    m_countdown.setInterval(1000);
    // Nothing is counted here: each tick only announces a change, so that sleepText is read again
    // with the time then left. The ticking ends by itself once the player is no longer showing.
    connect(&m_countdown, &QTimer::timeout, this, [this] {
        if (!m_player.showing())
            m_countdown.stop();
        else
            Q_EMIT changed();
    });
}

void PlayerSheets::stop()
{
    // Without this a pending sleep timer could still fire and reach back into the player.
    m_sleepTimer.stop();
    m_countdown.stop();
}

MpvEngine *PlayerSheets::engine() const
{
    PlaybackSession *session = m_player.session();
    return session ? session->engine() : nullptr;
}

QString PictureShape::shownLabel() const
{
    return translated ? brintle::tr(label) : label;
}

const QList<PictureShape> &PlayerSheets::shapes()
{
    // The order is the order in which the shape button cycles, and the first entry is also the
    // fallback in shape(). The number is width to height, 0 where no ratio is given. The last flag
    // marks labels that are words and need translating; "16:9" and "4:3" go without it.
    static const QList<PictureShape> list = {
        {QStringLiteral("auto"), QStringLiteral("Auto"), QStringLiteral("contain"), 0, true},
        {QStringLiteral("16:9"), QStringLiteral("16:9"), QStringLiteral("fill"), 16.0 / 9.0},
        {QStringLiteral("4:3"), QStringLiteral("4:3"), QStringLiteral("fill"), 4.0 / 3.0},
        {QStringLiteral("fill"), QStringLiteral("Fill the screen"), QStringLiteral("cover"), 0, true},
        {QStringLiteral("stretch"), QStringLiteral("Stretch"), QStringLiteral("fill"), 0, true},
    };
    return list;
}

QString PlayerSheets::trackLabel(const EngineTrack &track)
{
    // "auto" and "no" are mpv's own choices rather than tracks of the medium, so they get fixed
    // names before any title or language is looked at.
    if (track.id == u"auto")
        return brintle::tr(QStringLiteral("Auto"));
    if (track.id == u"no")
        return brintle::tr(QStringLiteral("Off"));
    QStringList parts;
    if (!track.title.isEmpty())
        parts << track.title;
    if (!track.language.isEmpty())
        parts << track.language.toUpper();
    // A track titled "Commentary" in "eng" reads "Commentary · ENG". One with neither title nor
    // language falls back to its id, as in "Track 2".
    if (parts.isEmpty())
        return QStringLiteral("Track ") + track.id;
    return parts.join(QStringLiteral(" · "));
}

// ---- buttons ----

QVariantMap PlayerSheets::favButton() const
{
    PlaybackSession *session = m_player.session();
    const MediaItemPtr cur = session ? session->current() : nullptr;
    // Without an item or an app state the button shows as not in the list.
    const bool fav = cur && m_player.app() && m_player.app()->lists().isFavorite(*cur);
    return rowButton(QStringLiteral("fav"),
                     fav ? QStringLiteral("Remove from My list (F)") : QStringLiteral("Add to My list (F)"),
                     fav ? QStringLiteral("star") : QStringLiteral("star_border"), fav);
}

QVariantList PlayerSheets::chapterButton() const
{
    // A single chapter leaves nothing to choose between. The answer is a list so that the button
    // can be left out by returning an empty one.
    if (chapters().size() <= 1)
        return {};
    return {
        rowButton(QStringLiteral("chapters"), brintle::tr(QStringLiteral("Chapters")), QStringLiteral("bookmarks"))};
}

QVariantList PlayerSheets::choiceButtons() const
{
    const PictureShape &current = shape();
    QVariantList list;
    list << rowButton(QStringLiteral("shape"), QStringLiteral("Picture shape (") + current.shownLabel() + u')',
                      QStringLiteral("aspect_ratio"), current.key != u"auto");
    list << rowButton(QStringLiteral("audio"), brintle::tr(QStringLiteral("Audio")), QStringLiteral("audiotrack"));
    list << rowButton(QStringLiteral("subtitles"), brintle::tr(QStringLiteral("Subtitles")),
                      QStringLiteral("subtitles"));
    PlaybackSession *session = m_player.session();
    // A live channel gets no speed button. Without a session the button is there but not lit;
    // otherwise it lights at any rate other than 1.0.
    if (!session || !session->live())
        list << rowButton(QStringLiteral("speed"), brintle::tr(QStringLiteral("Speed")), QStringLiteral("speed"),
                          session && session->rate() != 1.0);
    const bool shaders = m_player.settings() && !m_player.settings()->enabledShaders().isEmpty();
    list << rowButton(QStringLiteral("shaders"), brintle::tr(QStringLiteral("Shaders")),
                      QStringLiteral("auto_fix_high"), shaders);
    list << rowButton(QStringLiteral("sleep"), brintle::tr(QStringLiteral("Sleep timer")), QStringLiteral("bedtime"),
                      sleeping());
    return list;
}

// Answers false for an id that is not handled here, so the caller can tell. The pickers are
// detached because they last as long as their sheet is open, and a button press cannot wait for
// that.
bool PlayerSheets::press(const QString &id)
{
    if (id == u"fav")
        toggleFav();
    else if (id == u"chapters")
        detach(pickChapter(), QStringLiteral("player chapters"));
    else if (id == u"shape")
        cycleShape();
    else if (id == u"audio")
        detach(pickAudio(), QStringLiteral("player audio"));
    else if (id == u"subtitles")
        detach(pickSubtitle(), QStringLiteral("player subtitles"));
    else if (id == u"speed")
        detach(pickSpeed(), QStringLiteral("player speed"));
    else if (id == u"shaders")
        detach(pickShaders(), QStringLiteral("player shaders"));
    else if (id == u"sleep")
        detach(pickSleep(), QStringLiteral("player sleep"));
    else
        return false;
    return true;
}

// ---- sheets ----

QCoro::Task<std::optional<int>> PlayerSheets::openSheet(SheetContent content)
{
    QQuickItem *view = m_player.view();
    // A second sheet is refused while one is open. The caller gets the same empty answer as for a
    // sheet closed without a choice, so it needs no extra case.
    if (m_player.sheetOpen() || !view)
        co_return std::nullopt;
    QPointer<PlayerSheets> self(this);
    const qsizetype count = content.rows.size();
    // Paired with sheetClosed after the wait; if the pair were broken, the test above would refuse
    // later sheets. Only when this object has gone meanwhile is the second call left out, as
    // m_player can no longer be reached through it.
    m_player.sheetOpened();
    QVariantMap properties{{QStringLiteral("heading"), content.title},
                           {QStringLiteral("rows"), content.rows},
                           {QStringLiteral("checked"), content.checked}};
    const QVariant answer = co_await openPopup(view, Popup::Kind::PlayerSheet, std::move(properties));
    if (!self)
        co_return std::nullopt;
    m_player.sheetClosed();
    // The popup answers with a variant. Anything that is not a number, or not the index of a row
    // that was shown, counts as no choice, so callers can use the row without checking it against
    // the sheet.
    bool ok = false;
    const int row = answer.toInt(&ok);
    if (!ok || row < 0 || row >= count)
        co_return std::nullopt;
    co_return row;
}

QCoro::Task<> PlayerSheets::pickAudio()
{
    // Each picker guards itself like this, because openSheet also returns when this object was
    // destroyed during the wait; calling the choose method then would use a dead object.
    QPointer<PlayerSheets> self(this);
    const std::optional<int> row = co_await openSheet(audioSheet());
    if (self && row)
        chooseAudio(*row);
}

QCoro::Task<> PlayerSheets::pickSubtitle()
{
    QPointer<PlayerSheets> self(this);
    const std::optional<int> row = co_await openSheet(subtitleSheet());
    if (self && row)
        chooseSubtitle(*row);
}

QCoro::Task<> PlayerSheets::pickSpeed()
{
    QPointer<PlayerSheets> self(this);
    const std::optional<int> row = co_await openSheet(speedSheet());
    if (self && row)
        chooseSpeed(*row);
}

QCoro::Task<> PlayerSheets::pickSleep()
{
    QPointer<PlayerSheets> self(this);
    const std::optional<int> row = co_await openSheet(sleepSheet());
    if (self && row)
        chooseSleep(*row);
}

QCoro::Task<> PlayerSheets::pickChapter()
{
    QPointer<PlayerSheets> self(this);
    const std::optional<int> row = co_await openSheet(chapterSheet());
    if (self && row)
        chooseChapter(*row);
}

QCoro::Task<> PlayerSheets::pickShaders()
{
    QQuickItem *view = m_player.view();
    // This sheet answers with no row, so it does not go through openSheet and has to do the same
    // open test and the same pair of calls itself.
    if (m_player.sheetOpen() || !view)
        co_return;
    QPointer<PlayerSheets> self(this);
    m_player.sheetOpened();
    auto model = std::make_unique<ShaderScreen>();
    model->setSettings(m_player.settings());
    // Each switch reaches the picture at once; the sheet stays open.
    connect(model.get(), &ShaderScreen::switched, this, [this] {
        if (m_player.showing())
            detach(m_player.applyShaders(), QStringLiteral("player shaders"));
    });
    // The plain pointer is taken before the model's ownership moves into openPopup, since the
    // sheet's properties need it too.
    QObject *shown = model.get();
    QVariantMap properties{{QStringLiteral("model"), QVariant::fromValue(shown)}};
    co_await openPopup(view, Popup::Kind::PlayerShaderSheet, std::move(properties), std::move(model));
    if (!self)
        co_return;
    m_player.sheetClosed();
}

// ---- shape and My list ----

const PictureShape &PlayerSheets::shape() const
{
    const QString key = m_player.settings() ? m_player.settings()->aspect() : QString();
    for (const PictureShape &candidate : shapes()) {
        if (candidate.key == key)
            return candidate;
    }
    // Reached without settings or with a stored key that matches no shape; both count as "auto".
    return shapes().first();
}

void PlayerSheets::cycleShape()
{
    SettingsState *settings = m_player.settings();
    if (!settings)
        return;
    const QList<PictureShape> &list = shapes();
    // Searching for the key of shape() instead of the stored text means there is always a match,
    // even for an unknown stored key.
    const auto at = std::find_if(list.begin(), list.end(),
                                 [&](const PictureShape &candidate) { return candidate.key == shape().key; });
    // Wraps round at the end: from "stretch" at index 4, (4 + 1) % 5 gives 0, which is "auto"
    // again.
    const PictureShape &next = list[(std::distance(list.begin(), at) + 1) % list.size()];
    settings->set(QStringLiteral("aspect"), next.key);
    m_player.flash(QStringLiteral("Picture: ") + next.shownLabel());
    Q_EMIT changed();
}

void PlayerSheets::toggleFav()
{
    PlaybackSession *session = m_player.session();
    const MediaItemPtr cur = session ? session->current() : nullptr;
    AppState *app = m_player.app();
    if (!cur || !app)
        return;
    app->toggleFavorite(*cur);
    // The list is asked again after the toggle, so the notice tells the state that resulted and
    // not the one assumed.
    m_player.flash(app->lists().isFavorite(*cur) ? brintle::tr(QStringLiteral("Added to My list"))
                                                 : brintle::tr(QStringLiteral("Removed from My list")));
    Q_EMIT changed();
}

} // namespace brintle
