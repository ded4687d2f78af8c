#pragma once

#include "models/media.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace brintle {

class AppState;

// The chip of a chosen category among "All" and the categories: 0 for none, or when the category
// is not among them.
[[nodiscard]] int chipOf(const CategoryListPtr &categories, const std::optional<QString> &chosen);

// The channel list a zapping home steps through and the place in it: the shown live channels in
// catalog order, narrowed to the chosen category, and for a home that says so through the
// channel filters too. The place starts once, on the last live channel watched when the list
// holds it (else the first), and is kept inside the list at every build, so a list that shrinks
// never leaves it past the end.
class ChannelZapper
{
public:
    explicit ChannelZapper(bool filtered = false) : m_filtered(filtered) {}

    // Reads the list again from the state.
    void build(AppState *app);

    // The shown catalog has live channels at all.
    [[nodiscard]] bool anyLive() const { return m_anyLive; }
    [[nodiscard]] const MediaListPtr &channels() const { return m_channels; }
    [[nodiscard]] int count() const { return static_cast<int>(m_channels->size()); }
    // The current position; 0 for an empty list.
    [[nodiscard]] int position() const;
    // None for an empty list.
    [[nodiscard]] MediaItemPtr current() const;
    [[nodiscard]] MediaItemPtr at(int position) const;

    // Moves by `step` within the list, without wrapping; false for an empty list.
    bool step(int step);
    // Chip 0 chooses every channel, chip i the category i - 1; either starts at the first channel.
    void choose(int chip);
    // A channel chosen by position: true when it is the current one (to be opened); otherwise it
    // becomes current.
    bool select(int position);

    // The positions from two before to two after the current one that are in the list.
    [[nodiscard]] std::vector<int> neighbours() const;
    // `all` then the names of the live categories, upper-cased when asked.
    [[nodiscard]] QStringList chips(const QString &all, bool upper) const;
    // The chip of the chosen category; 0 for none, or when the category is gone.
    [[nodiscard]] int chosenChip() const;
    [[nodiscard]] const std::optional<QString> &category() const { return m_category; }
    // The name of the current channel's category; empty when there is none.
    [[nodiscard]] QString categoryName() const;

private:
    bool m_filtered;
    bool m_anyLive = false;
    CategoryListPtr m_categories;
    MediaListPtr m_channels = emptyList();
    std::optional<QString> m_category;
    std::optional<int> m_index;
    // The chosen category's part of the shown channels, kept while both stay the same, so a view
    // over the list keeps its place.
    MediaListPtr m_cutFrom;
    QString m_cutCategory;
    MediaListPtr m_cut;
};

} // namespace brintle
