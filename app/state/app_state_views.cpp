// AppState: the shown catalog and the views derived from it.
#include "state/app_state.h"

#include "services/companion/marvik.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"

namespace brintle {

// Gathers what the derived views depend on into one value. Without settings, the four switches
// keep the defaults of ShownInputs.
ShownInputs AppState::shownInputs() const
{
    ShownInputs in;
    in.catalog = m_libraryLoad.catalog();
    in.activeSource = activeName();
    // Read from the store at each call: the snapshot of bindSettings only decides what is
    // announced.
    if (m_settings) {
        in.hideAdult = m_settings->hideAdult();
        in.sortAz = m_settings->sortAz();
        in.hideDead = m_settings->hideDead();
        in.mergeDuplicates = m_settings->mergeDuplicates();
    }
    in.kids = m_profiles && m_kids;
    // Raised when channel edits are imported or the dead streams change, which the catalog pointer
    // alone would not reveal.
    in.generation = m_generation;
    return in;
}

void AppState::setChannelFilter(const ChannelFilter &filter)
{
    if (m_views.setChannelFilter(filter))
        notify();
}

void AppState::setVodFilter(const QString &scope, const VodFilter &filter)
{
    if (m_views.setVodFilter(scope, filter))
        notify();
}

// Any setting other than "on" or "off" is treated as "auto", where a single anime title is enough
// to show the page. The count is requested only in that case.
bool AppState::animeVisible()
{
    const QString page = m_settings ? m_settings->animePage() : QStringLiteral("auto");
    if (page == QLatin1String("on"))
        return true;
    if (page == QLatin1String("off"))
        return false;
    return m_views.animeCount() >= 1;
}

const std::optional<Recommendation> &AppState::recommendation()
{
    return m_views.recommendation(m_lists.favorites(), m_lists.positions(), m_lists.recents());
}

bool AppState::marvikVisible() const
{
    // Stands in for absent settings: no address, the tab switched on, not a TV.
    if (!m_settings)
        return marvikTabVisible(QString(), true, false);
    return marvikTabVisible(m_settings->marvikUrl(), m_settings->marvikTab(), m_settings->isTv());
}

} // namespace brintle
