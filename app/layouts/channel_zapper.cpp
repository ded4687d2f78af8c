/*
 * Derives the channel list from the shown catalog, first by category and then by filters, and
 * keeps an optional place in it. `step` and `select` move the place at once, but `choose` only
 * records the category and resets the place, so the list follows at the next `build`.
 */
#include "layouts/channel_zapper.h"

#include "state/app_state.h"

#include <algorithm>

namespace brintle {

void ChannelZapper::build(AppState *app)
{
    const CatalogPtr catalog = app ? app->views().shown() : emptyCatalog();
    const MediaListPtr &live = catalog->live;
    m_anyLive = !live->empty();
    m_categories = catalog->liveCategories;

    MediaListPtr list = live;
    if (m_category) {
        // The cut is reused while the live list is the same object and the category is equal.
        // Filters run later on the result, so they are applied afresh at each build.
        if (m_cutFrom != live || m_cutCategory != *m_category) {
            MediaList cut;
            for (const MediaItemPtr &item : *live)
                if (item->cat == *m_category)
                    cut.push_back(item);
            m_cutFrom = live;
            m_cutCategory = *m_category;
            m_cut = makeList(std::move(cut));
        }
        list = m_cut;
    }
    if (m_filtered && app && !list->empty())
        list = app->views().filterChannels(list);
    m_channels = list;

    // The place stays unset until live channels arrive, so an early empty build does not use up
    // the start on the last watched one.
    if (!m_index && m_anyLive && app) {
        m_index = 0;
        const MediaList &recents = app->lists().recents();
        const auto recent =
            std::ranges::find_if(recents, [](const MediaItemPtr &item) { return item->kind == MediaKind::live; });
        if (recent != recents.end()) {
            const QString key = (*recent)->key();
            const auto at =
                std::ranges::find_if(*m_channels, [&](const MediaItemPtr &item) { return item->key() == key; });
            if (at != m_channels->end())
                m_index = static_cast<int>(at - m_channels->begin());
        }
    }
    // Ten channels shrinking to five move place 8 to 4. The inner max keeps the upper bound at 0
    // for an empty list, as clamp needs its bounds in order.
    if (m_index)
        m_index = std::clamp(*m_index, 0, std::max(count() - 1, 0));
}

int ChannelZapper::position() const
{
    return std::clamp(m_index.value_or(0), 0, std::max(count() - 1, 0));
}

MediaItemPtr ChannelZapper::current() const
{
    return at(position());
}

MediaItemPtr ChannelZapper::at(int position) const
{
    if (position < 0 || position >= count())
        return {};
    return m_channels->at(static_cast<std::size_t>(position));
}

bool ChannelZapper::step(int step)
{
    if (m_channels->empty())
        return false;
    m_index = std::clamp(m_index.value_or(0) + step, 0, count() - 1);
    return true;
}

void ChannelZapper::choose(int chip)
{
    std::optional<QString> category;
    // Chip 1 is category 0; a chip out of range chooses all channels, like 0.
    if (chip > 0 && m_categories && chip <= static_cast<int>(m_categories->size()))
        category = m_categories->at(static_cast<std::size_t>(chip - 1)).id;
    m_category = std::move(category);
    m_index = 0;
}

bool ChannelZapper::select(int position)
{
    // An empty list also reads as position 0, so the check on `current` keeps `select(0)` from
    // reporting a channel to open.
    if (position == this->position() && current())
        return true;
    if (position >= 0 && position < count())
        m_index = position;
    return false;
}

std::vector<int> ChannelZapper::neighbours() const
{
    std::vector<int> out;
    const int here = position();
    // At place 1 of three channels the candidates -1 to 3 leave 0, 1 and 2.
    for (int p = here - 2; p <= here + 2; ++p)
        if (p >= 0 && p < count())
            out.push_back(p);
    return out;
}

QStringList ChannelZapper::chips(const QString &all, bool upper) const
{
    QStringList out{all};
    if (m_categories)
        for (const Category &category : *m_categories)
            out.append(upper ? category.name.toUpper() : category.name);
    return out;
}

int chipOf(const CategoryListPtr &categories, const std::optional<QString> &chosen)
{
    if (!chosen || !categories)
        return 0;
    const auto found = std::ranges::find_if(*categories, [&](const Category &c) { return c.id == *chosen; });
    return found == categories->end() ? 0 : 1 + static_cast<int>(found - categories->begin());
}

int ChannelZapper::chosenChip() const
{
    return chipOf(m_categories, m_category);
}

QString ChannelZapper::categoryName() const
{
    const MediaItemPtr channel = current();
    if (!channel || !m_categories)
        return {};
    // Goes by the channel's own category, so a name can be found even when all channels are
    // chosen.
    const auto found = std::ranges::find_if(*m_categories, [&](const Category &c) { return c.id == channel->cat; });
    return found == m_categories->end() ? QString() : found->name;
}

} // namespace brintle
