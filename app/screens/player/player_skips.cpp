/*
 * Reads the skip and next-episode offers from whichever playback session the player shows and
 * turns them into texts and visibility flags for the overlay. Nothing is kept here: each getter
 * asks m_player for its session again, so a replaced session counts from the next read on, and
 * with no session the result is empty, zero or null. The actions go to that same session.
 */
#include "screens/player/player_skips.h"

#include "l10n/l10n.h"
#include "screens/player/player_view.h"
#include "state/playback_session.h"

namespace brintle {

namespace {

// Lives as long as the program, because chapters() returns a reference and needs something to
// refer to without a session.
const QList<Chapter> &noChapters()
{
    static const QList<Chapter> none;
    return none;
}

} // namespace

PlayerSkips::PlayerSkips(PlayerView &player, QObject *parent) : QObject(parent), m_player(player)
{
    // Texts made here are in the language in use: a change announces them again.
    connect(L10n::instance(), &L10n::changed, this, &PlayerSkips::changed);
}

const QList<Chapter> &PlayerSkips::chapters() const
{
    PlaybackSession *session = m_player.session();
    return session ? session->chapters() : noChapters();
}

int PlayerSkips::chapterReads() const
{
    PlaybackSession *session = m_player.session();
    return session ? session->chapterReads() : 0;
}

std::optional<SkipHint> PlayerSkips::hint() const
{
    PlaybackSession *session = m_player.session();
    return session ? session->hint() : std::nullopt;
}

MediaItemPtr PlayerSkips::upNext() const
{
    PlaybackSession *session = m_player.session();
    return session ? session->upNext() : nullptr;
}

int PlayerSkips::countdown() const
{
    PlaybackSession *session = m_player.session();
    return session ? session->countdown() : 0;
}

MediaItemPtr PlayerSkips::nextEpisode() const
{
    PlaybackSession *session = m_player.session();
    return session ? session->nextEpisode() : nullptr;
}

QString PlayerSkips::hintLabel() const
{
    const std::optional<SkipHint> offer = hint();
    if (!offer)
        return {};
    // Credits of an item with no next episode fall through and read "Skip credits".
    if (offer->kind == SkipKind::credits && nextEpisode())
        return brintle::tr(QStringLiteral("Next episode"));
    return offer->kind == SkipKind::intro ? QStringLiteral("Skip intro") : QStringLiteral("Skip credits");
}

bool PlayerSkips::chipShown() const
{
    // The chip gives way to the controls and to the up-next card, so an offer alone does not show
    // it.
    return hint() && !m_player.controlsVisible() && !upNextShown();
}

QString PlayerSkips::upNextName() const
{
    const MediaItemPtr next = upNext();
    return next ? next->name : QString();
}

QString PlayerSkips::upNextHeading() const
{
    return brintle::trf(QStringLiteral("UP NEXT  ·  {n}"), {{QStringLiteral("n"), QString::number(countdown())}});
}

void PlayerSkips::playNext()
{
    if (PlaybackSession *session = m_player.session(); session && m_player.showing())
        session->playNext();
}

// Unlike playNext() and doSkip(), this needs only a session, not a showing player.
void PlayerSkips::cancelNext()
{
    if (PlaybackSession *session = m_player.session())
        session->cancelNext();
}

void PlayerSkips::doSkip()
{
    if (PlaybackSession *session = m_player.session(); session && m_player.showing())
        session->doSkip();
}

} // namespace brintle
