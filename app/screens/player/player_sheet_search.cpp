/*
 * Searches for subtitles online for what is playing and loads the one picked into the engine.
 * findSubtitles checks the settings, sends the query, shows the hits as a sheet and passes the
 * chosen one to loadHit, which downloads the text and adds it. Both are coroutines, so after a
 * wait they check that this object still exists and that the player is still showing before going
 * on. Results and failures reach the user through message.
 */
#include "screens/player/player_sheets.h"

#include "controls/toast.h"
#include "l10n/l10n.h"
#include "screens/player/player_view.h"
#include "services/net/redact.h"
#include "state/playback_session.h"
#include "state/settings_state.h"

#include <QPointer>

namespace brintle {

namespace {

QString showable(const std::exception &failure)
{
    // The text is shown on screen, so secrets and addresses are redacted from it first.
    return redactUrls(redactSecrets(QString::fromUtf8(failure.what())));
}

} // namespace

void PlayerSheets::message(const QString &text)
{
    // Kept even when there is no view to show a toast on.
    m_lastMessage = text;
    if (QQuickItem *view = m_player.view())
        toast(view, text);
}

QCoro::Task<> PlayerSheets::findSubtitles()
{
    // The screen may go while the coroutine waits. This pointer turns null then, and it has to be
    // tested before m_player or any other member is used.
    QPointer<PlayerSheets> self(this);
    SettingsState *settings = m_player.settings();
    PlaybackSession *session = m_player.session();
    const MediaItemPtr cur = session ? session->current() : nullptr;
    if (!settings || !cur)
        co_return;
    if (settings->osKey().isEmpty()) {
        message(brintle::tr(QStringLiteral("Add your OpenSubtitles API key under Settings > Playback first.")));
        co_return;
    }
    const QString name = cur->name;
    const std::optional<SeasonEpisode> numbers = parseSeasonEpisode(name);
    const SubtitleSearch search(settings->osKey(), settings->osUser(), settings->osPass(), m_player.subtitleService());
    const QString lang = settings->subLang();
    // Only a setting of two or three characters, such as "en" or "eng", is taken as a language
    // code; otherwise the query gets an empty language.
    const QString language = lang.size() == 2 || lang.size() == 3 ? lang : QString();
    const std::optional<int> season = numbers ? std::optional(numbers->season) : std::nullopt;
    const std::optional<int> episode = numbers ? std::optional(numbers->episode) : std::nullopt;
    SubtitleQuery query = SubtitleSearch::queryFor(*cur, season, episode, language);
    QList<SubtitleHit> hits;
    try {
        hits = co_await search.search(std::move(query));
    } catch (const std::exception &failure) {
        if (self && !!m_player.showing())
            message(showable(failure));
        co_return;
    }
    if (!self || !m_player.showing())
        co_return;
    if (hits.isEmpty()) {
        message(QStringLiteral("No subtitles found for ") + name + u'.');
        co_return;
    }
    // openSheet answers only with a row it has shown, and the rows are the front part of hits, so
    // the index below is in range.
    const std::optional<int> row = co_await openSheet(hitSheet(name, hits));
    if (!self || !row || !m_player.showing())
        co_return;
    co_await loadHit(hits[*row]);
}

QCoro::Task<> PlayerSheets::loadHit(SubtitleHit hit)
{
    QPointer<PlayerSheets> self(this);
    SettingsState *settings = m_player.settings();
    if (!settings)
        co_return;
    const SubtitleSearch search(settings->osKey(), settings->osUser(), settings->osPass(), m_player.subtitleService());
    try {
        const QString text = co_await search.download(hit);
        if (!self || !m_player.showing())
            co_return;
        // The session is asked for after the download, not before, so the text goes to what plays
        // now. The shared handle keeps the engine alive while the text is being added.
        PlaybackSession *session = m_player.session();
        const std::shared_ptr<MpvEngine> player = session ? session->engineHandle() : nullptr;
        co_await addSubtitleText(player.get(), text, hit.fileName, hit.language);
        if (!self || !m_player.showing())
            co_return;
        message(brintle::tr(QStringLiteral("Subtitles loaded.")));
    } catch (const std::exception &failure) {
        if (self && !!m_player.showing())
            message(showable(failure));
    }
}

} // namespace brintle
