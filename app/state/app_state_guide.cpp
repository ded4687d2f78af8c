// AppState: the programme guide and the metadata service.
#include "state/app_state.h"

#include "services/provider/xtream_client.h"
#include "state/settings_state.h"

#include <QUrl>

namespace brintle {

namespace {

bool isAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

} // namespace

// The main client's guide address takes precedence over the one named in the catalog, which is
// used only without a client and only if it is a full address. The extras' addresses follow in
// either case.
QStringList AppState::guideUris() const
{
    QStringList addresses;
    if (const auto &main = m_libraryLoad.client()) {
        addresses.append(main->xmltvUri());
    } else if (const auto &guideUrl = m_libraryLoad.catalog()->guideUrl; guideUrl && isAddress(*guideUrl)) {
        addresses.append(*guideUrl);
    }
    addresses.append(m_libraryLoad.extraGuideUris());
    return addresses;
}

QCoro::Task<> AppState::loadGuide(bool force)
{
    auto loading = m_guideBook.load(force);
    co_await std::move(loading);
}

ProgrammeListPtr AppState::programmesFor(const MediaItem &item) const
{
    return m_guideBook.programmesFor(item, m_lists.channelEdits());
}

// Built anew at each call, so a changed key counts from the next call on.
TmdbService AppState::tmdb() const
{
    return TmdbService(m_settings ? m_settings->tmdbKey() : QString(), m_options.metadataHost,
                       m_options.metadataImageHost, m_options.metadataLimit);
}

bool AppState::canResolvePosters() const
{
    return m_settings && !m_settings->tmdbKey().isEmpty() && m_settings->realPosters();
}

} // namespace brintle
