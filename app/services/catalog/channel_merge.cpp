/*
 * Collapses copies of one channel into a single entry and keeps the other copies as its
 * alternates. A name is normalised, then reduced to a group key by dropping its tag words, and
 * TextNumbering gives each distinct key a dense number. mergeGroupedChannels chains channels with
 * equal numbers, ranks the copies of a group and keeps the front one. mergeDuplicateChannels runs
 * both steps; a caller that already holds the numbers can start at the second. The tag table
 * serves grouping, which drops every tagged word, as well as ranking, which looks at resolution
 * tags alone.
 */
#include "services/catalog/channel_merge.h"

#include "services/catalog/search.h"

#include <QChar>

#include <algorithm>
#include <limits>
#include <string_view>

namespace brintle {

namespace {

using View = std::u16string_view;

// What a whole word of a normalised name says about the copy. Matching whole runs of
// ASCII letters and digits is the same as matching between ASCII word boundaries, and
// much cheaper than a regular expression over every channel.
enum class Tag { none, sd, hd, fhd, uhd, other };

struct TagWord {
    View word;
    Tag tag;
};

// Entries are compared with whole runs of lower-case ASCII letters and digits, so a word with a
// capital, blank or hyphen would never match. Words tagged other vanish from the group key but
// leave the rank alone: "news hevc" groups with "news" and both rank 1.
constexpr TagWord kTagWords[] = {
    {u"uhd", Tag::uhd},     {u"4k", Tag::uhd},      {u"8k", Tag::uhd},     {u"2160", Tag::uhd},
    {u"2160p", Tag::uhd},   {u"fhd", Tag::fhd},     {u"1080", Tag::fhd},   {u"1080p", Tag::fhd},
    {u"1080i", Tag::fhd},   {u"hd", Tag::hd},       {u"720", Tag::hd},     {u"720p", Tag::hd},
    {u"sd", Tag::sd},       {u"576", Tag::sd},      {u"576p", Tag::sd},    {u"480", Tag::sd},
    {u"480p", Tag::sd},     {u"hevc", Tag::other},  {u"h264", Tag::other}, {u"h265", Tag::other},
    {u"50fps", Tag::other}, {u"60fps", Tag::other}, {u"raw", Tag::other},  {u"backup", Tag::other},
    {u"alt", Tag::other},
};

Tag tagOf(View word)
{
    for (const TagWord &entry : kTagWords) {
        if (entry.word == word)
            return entry.tag;
    }
    return Tag::none;
}

bool isWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

std::size_t runEnd(View text, std::size_t start)
{
    std::size_t end = start;
    while (end < text.size() && isWordChar(text[end]))
        ++end;
    return end;
}

// The two-word tags "h 264", "h 265", "50 fps" and "60 fps": the end of the second
// word when the run [start, end) opens one, else 0.
std::size_t pairedTagEnd(View text, std::size_t start, std::size_t end)
{
    // Exactly one space must separate the words. In "h 264" the first run is [0, 1) and the answer
    // is 5; a real end is always above 0, which leaves 0 free to mean no match.
    const View first = text.substr(start, end - start);
    if (end + 1 >= text.size() || text[end] != u' ' || !isWordChar(text[end + 1]))
        return 0;
    const std::size_t secondEnd = runEnd(text, end + 1);
    const View second = text.substr(end + 1, secondEnd - end - 1);
    if (first == u"h" && (second == u"264" || second == u"265"))
        return secondEnd;
    if ((first == u"50" || first == u"60") && second == u"fps")
        return secondEnd;
    return 0;
}

// Blanks beyond ASCII count too, but a tab does not: groupKeyOf would keep it like any other
// character.
bool isBlank(char16_t c)
{
    return c == u' ' || (c > 127 && QChar::isSpace(c));
}

// Names without a tag and names tagged other share rank 1, between hd and sd.
int rankOf(Tag tag)
{
    switch (tag) {
    case Tag::uhd:
        return 4;
    case Tag::fhd:
        return 3;
    case Tag::hd:
        return 2;
    case Tag::sd:
        return 0;
    default:
        return 1;
    }
}

// Writes the group key of a normalised name to key: the name with every quality word
// replaced by a blank, blanks collapsed and trimmed; the name itself when nothing else
// is left.
void groupKeyOf(View norm, std::u16string &key)
{
    // The key is cleared first, so norm must not be a view into it. A blank is only noted, and
    // written when a further part follows, which trims both ends and collapses runs. In "news hd
    // 50 fps" the key gets "news", then hd and the pair "50 fps" each leave a pending blank that
    // is never written.
    key.clear();
    bool pendingBlank = false;
    auto keep = [&](View part) {
        if (pendingBlank && !key.empty())
            key.push_back(u' ');
        pendingBlank = false;
        key.append(part);
    };
    for (std::size_t i = 0; i < norm.size();) {
        const char16_t c = norm[i];
        if (isWordChar(c)) {
            const std::size_t end = runEnd(norm, i);
            if (tagOf(norm.substr(i, end - i)) != Tag::none) {
                pendingBlank = true;
                i = end;
            } else if (const std::size_t pairEnd = pairedTagEnd(norm, i, end)) {
                pendingBlank = true;
                i = pairEnd;
            } else {
                keep(norm.substr(i, end - i));
                i = end;
            }
        } else if (isBlank(c)) {
            pendingBlank = true;
            ++i;
        } else {
            // Punctuation and letters outside ASCII are kept one by one. They also end a run, so
            // "hd" in "news-hd" is still a whole word and the key becomes "news-".
            keep(norm.substr(i, 1));
            ++i;
        }
    }
    // Without this fallback, names made of tags alone, such as "4k" and "hd", would share the
    // empty key and merge.
    if (key.empty())
        key.assign(norm);
}

// Numbers distinct texts in order of first appearance. The texts live back to back in
// one buffer and the table is open addressing, so numbering a whole channel list makes
// no allocation per channel.
class TextNumbering
{
public:
    explicit TextNumbering(std::size_t expected)
    {
        // The capacity has to stay a power of two because probing wraps with a mask. It is at
        // least twice the expected count, so 100 channels give 256 slots and numbering that many
        // texts never triggers grow.
        std::size_t capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        m_slots.assign(capacity, Slot{});
    }

    quint32 numberOf(View text)
    {
        // At least half the slots stay free, which keeps probe chains short and guarantees the
        // loop below meets an empty slot.
        if (m_count * 2 >= m_slots.size())
            grow();
        const std::size_t hash = qHash(QStringView(text.data(), static_cast<qsizetype>(text.size())));
        for (std::size_t at = hash & (m_slots.size() - 1);; at = (at + 1) & (m_slots.size() - 1)) {
            Slot &slot = m_slots[at];
            if (slot.length == kEmpty) {
                // The offset is the buffer's length before the append, so the slot has to be
                // filled first. The counter's old value becomes the number, which starts the
                // numbering at 0.
                slot = {hash, static_cast<quint32>(m_texts.size()), static_cast<quint32>(text.size()),
                        static_cast<quint32>(m_count++)};
                m_texts.append(text);
                return slot.number;
            }
            // Comparing hashes first skips most text comparisons; the text still decides, since
            // different texts can share a hash.
            if (slot.hash == hash && View(m_texts).substr(slot.offset, slot.length) == text)
                return slot.number;
        }
    }

private:
    static constexpr quint32 kEmpty = std::numeric_limits<quint32>::max();
    // Slots hold an offset instead of a pointer because m_texts may move when it grows. The length
    // doubles as the empty mark, since 0 is the valid length of an empty text.
    struct Slot {
        std::size_t hash = 0;
        quint32 offset = 0;
        quint32 length = kEmpty;
        quint32 number = 0;
    };

    // Stored texts are distinct, so reinserting needs no comparison, just the next free slot from
    // the saved hash. Numbers travel with their slots and do not change.
    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.size() * 2, Slot{});
        for (const Slot &slot : old) {
            if (slot.length == kEmpty)
                continue;
            std::size_t at = slot.hash & (m_slots.size() - 1);
            while (m_slots[at].length != kEmpty)
                at = (at + 1) & (m_slots.size() - 1);
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::u16string m_texts;
    std::size_t m_count = 0;
};

} // namespace

int channelQuality(QStringView name)
{
    const QString norm = normalizeSearch(name);
    // This is a view into norm, which has to outlive it.
    const View text = u16view(norm);
    Tag best = Tag::none;
    // Ranks are tried in the order 4, 3, 2, 0: the best tag present decides.
    constexpr Tag order[] = {Tag::uhd, Tag::fhd, Tag::hd, Tag::sd};
    auto priority = [&](Tag tag) {
        // A tag missing from the order, none and other alike, gets priority 4 and so never
        // replaces best. For "news sd hd", sd (3) replaces none (4), then hd (2) replaces sd,
        // giving rank 2.
        return static_cast<int>(std::find(std::begin(order), std::end(order), tag) - order);
    };
    for (std::size_t i = 0; i < text.size();) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        const std::size_t end = runEnd(text, i);
        const Tag tag = tagOf(text.substr(i, end - i));
        if (priority(tag) < priority(best))
            best = tag;
        i = end;
    }
    return rankOf(best);
}

// Takes the same steps as channelGroupIds does for each name; the two must stay in step, or equal
// keys would no longer mean equal numbers.
QString channelGroupKey(QStringView name)
{
    std::u16string norm;
    std::u16string key;
    appendNormalizedSearch(name, norm);
    groupKeyOf(norm, key);
    return QString::fromUtf16(key.data(), static_cast<qsizetype>(key.size()));
}

std::vector<quint32> channelGroupIds(const MediaList &channels)
{
    std::vector<quint32> ids;
    ids.reserve(channels.size());
    TextNumbering numbering(channels.size());
    // Both buffers are reused for the whole list to save allocations. groupKeyOf clears key
    // itself, while norm is cleared in the loop.
    std::u16string norm;
    std::u16string key;
    for (const MediaItemPtr &channel : channels) {
        norm.clear();
        appendNormalizedSearch(channel->name, norm);
        groupKeyOf(norm, key);
        ids.push_back(numbering.numberOf(key));
    }
    return ids;
}

MergedChannels mergeDuplicateChannels(const MediaList &channels, const QSet<QString> &deadKeys)
{
    return mergeGroupedChannels(channels, channelGroupIds(channels), deadKeys);
}

// Needs a group number for every channel, at the same index; neither the sizes nor the items are
// checked.
MergedChannels mergeGroupedChannels(const MediaList &channels, const std::vector<quint32> &groupIds,
                                    const QSet<QString> &deadKeys)
{
    MergedChannels merged;
    // Group numbers are dense, so plain tables chain each group's channels in input
    // order without a container per group.
    const quint32 idCount = groupIds.empty() ? 0 : *std::max_element(groupIds.begin(), groupIds.end()) + 1;
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    // Numbers taken from a larger list can have gaps here; their entries simply stay none.
    std::vector<std::size_t> first(idCount, none);
    std::vector<std::size_t> last(idCount, none);
    std::vector<std::size_t> next(channels.size(), none);
    // For the numbers 0, 1, 0 this leaves first = {0, 1}, last = {2, 1} and next[0] = 2, so group
    // 0 is walked as channels 0 and 2.
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const quint32 id = groupIds[i];
        if (first[id] == none)
            first[id] = i;
        else
            next[last[id]] = i;
        last[id] = i;
    }

    merged.channels.reserve(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const quint32 id = groupIds[i];
        if (first[id] != i)
            continue; // not the first of its group: merged below
        // A channel without copies passes through as the same item, dead or not, and gets no entry
        // in alternates.
        if (next[i] == none) {
            merged.channels.push_back(channels[i]);
            continue;
        }
        struct Ranked {
            bool dead;
            int quality;
            std::size_t position;
            MediaItemPtr item;
        };
        std::vector<Ranked> ranked;
        std::size_t position = 0;
        for (std::size_t at = i; at != none; at = next[at]) {
            const MediaItemPtr &item = channels[at];
            const bool dead = !deadKeys.isEmpty() && deadKeys.contains(item->key());
            ranked.push_back({dead, channelQuality(item->name), position++, item});
        }
        // Being alive outweighs quality: a live SD copy goes before a dead UHD one, and a dead
        // copy is kept only if the whole group is dead. The position breaks the remaining ties, so
        // the unstable sort still gives one fixed order.
        std::sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
            if (a.dead != b.dead)
                return !a.dead;
            if (a.quality != b.quality)
                return a.quality > b.quality;
            return a.position < b.position;
        });

        MediaItemPtr kept = ranked.front().item;
        std::optional<QString> epg = kept->epg;
        std::optional<QString> poster = kept->poster;
        // Each missing field comes from the best-ranked copy that has it, so epg and poster may
        // come from different copies.
        for (const Ranked &copy : ranked) {
            if (!epg)
                epg = copy.item->epg;
            if (!poster)
                poster = copy.item->poster;
        }
        if (epg != kept->epg || poster != kept->poster) {
            // The kept item is shared with the input list, so the fields are filled in on a new
            // item.
            MediaItem filled = *kept;
            filled.epg = epg;
            filled.poster = poster;
            kept = makeItem(std::move(filled));
        }

        MediaList others;
        others.reserve(ranked.size() - 1);
        for (auto it = ranked.begin() + 1; it != ranked.end(); ++it)
            others.push_back(it->item);
        // The key is read from kept before the next line moves it away.
        merged.alternates.emplace(kept->key(), std::move(others));
        merged.channels.push_back(std::move(kept));
    }
    return merged;
}

} // namespace brintle
