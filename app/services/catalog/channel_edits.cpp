/*
 * Stores a profile's channel renames, hides and pins, converts them to and from JSON, and applies
 * them to a channel list. Edits lie in a vector that keeps their order, with a hash from key to
 * position for quick lookup; put and remove must keep the two in step. Pins are a separate ordered
 * list of keys, which may name channels that have no edit. Applying the edits builds a new list
 * and leaves the given one and its items unchanged.
 */
#include "services/catalog/channel_edits.h"

#include <nlohmann/json.hpp>

namespace brintle {

ChannelEdit ChannelEdit::copyWith(std::optional<bool> hidden) const
{
    ChannelEdit copy = *this;
    if (hidden)
        copy.hidden = *hidden;
    return copy;
}

// Here an absent name is itself a value: copyWith(std::nullopt, std::nullopt) removes the user's
// name, while the overload above keeps it.
ChannelEdit ChannelEdit::copyWith(std::optional<bool> hidden, std::optional<QString> name) const
{
    ChannelEdit copy = copyWith(hidden);
    copy.name = std::move(name);
    return copy;
}

Json ChannelEdit::toJson() const
{
    Json json = Json::object();
    json["o"] = utf8(providerName);
    // Absent keys stand for the defaults, so an edit that only hides a channel "A" is stored as
    // "o": "A", "h": 1 without "n".
    if (name)
        json["n"] = utf8(*name);
    if (hidden)
        json["h"] = 1;
    return json;
}

ChannelEdit ChannelEdit::fromJson(const Json &json)
{
    json::requireObject(json, "a channel edit");
    ChannelEdit edit;
    edit.name = json::optionalText(json, "n");
    if (auto it = json.find("o"); it != json.end() && !it->is_null())
        edit.providerName = json::looseText(*it);
    // Accepts true as well as the number 1, in whole or floating form. Anything else, such as 2 or
    // the text "1", reads as not hidden.
    if (auto it = json.find("h"); it != json.end())
        edit.hidden = (it->is_boolean() && it->get<bool>()) || (it->is_number() && it->get<double>() == 1.0);
    return edit;
}

void ChannelEdits::clear()
{
    m_edits.clear();
    m_index.clear();
    m_pins.clear();
}

// The pointer leads into the vector, so it is good only until the next put, remove or clear.
const ChannelEdit *ChannelEdits::find(const QString &key) const
{
    const auto it = m_index.constFind(key);
    return it == m_index.constEnd() ? nullptr : &m_edits[*it].second;
}

void ChannelEdits::put(const QString &key, ChannelEdit edit)
{
    const auto it = m_index.constFind(key);
    if (it != m_index.constEnd()) {
        m_edits[*it].second = std::move(edit);
        return;
    }
    // The size before the append is the position the new entry gets, so the index must be written
    // first.
    m_index.insert(key, m_edits.size());
    m_edits.emplace_back(key, std::move(edit));
}

bool ChannelEdits::remove(const QString &key)
{
    const auto it = m_index.constFind(key);
    if (it == m_index.constEnd())
        return false;
    // Copied out because the iterator is gone once the index entry is erased.
    const std::size_t at = *it;
    m_edits.erase(m_edits.begin() + static_cast<std::ptrdiff_t>(at));
    m_index.erase(it);
    // Every entry behind the removed one moved down by one place. Removing a from a, b, c changes
    // b from 1 to 0 and c from 2 to 1; without this, find would return the wrong edit.
    for (std::size_t i = at; i < m_edits.size(); ++i)
        m_index[m_edits[i].first] = i;
    return true;
}

Json ChannelEdits::toJson() const
{
    Json edits = Json::object();
    for (const auto &[key, edit] : m_edits)
        edits[utf8(key)] = edit.toJson();
    Json pins = Json::array();
    for (const QString &key : m_pins)
        pins.push_back(utf8(key));
    Json json = Json::object();
    json["edits"] = std::move(edits);
    json["pins"] = std::move(pins);
    return json;
}

void ChannelEdits::readJson(const Json &json)
{
    if (!json.is_object())
        throw RecordError("channel edits must be a JSON object");
    if (auto it = json.find("edits"); it != json.end() && !it->is_null()) {
        if (!it->is_object())
            throw RecordError("\"edits\" must be an object");
        // Goes through put, so a key that is already stored has its edit replaced in its old
        // place.
        for (const auto &[key, value] : it->items())
            put(qstr(key), ChannelEdit::fromJson(value));
    }
    if (auto it = json.find("pins"); it != json.end() && !it->is_null()) {
        if (!it->is_array())
            throw RecordError("\"pins\" must be an array");
        // Added as they come, without a check for repeats.
        for (const Json &key : *it)
            m_pins.append(json::looseText(key));
    }
}

MediaListPtr applyChannelEdits(const MediaListPtr &channels, const ChannelEdits &edits)
{
    if (edits.isEmpty())
        return channels;
    QHash<QString, std::size_t> pinAt;
    const QStringList &pins = edits.pins();
    for (qsizetype i = 0; i < pins.size(); ++i)
        pinAt.insert(pins[i], static_cast<std::size_t>(i)); // a repeated key takes its later place
    // One slot for each pin, filled as the channels come by. With pins c, x, a and channels a, b,
    // c the slots become c, empty, a and the rest is b, so the result is c, a, b.
    std::vector<MediaItemPtr> pinSlots(static_cast<std::size_t>(pins.size()));
    MediaList rest;
    rest.reserve(channels->size());
    for (const MediaItemPtr &channel : *channels) {
        // Taken from the channel as given, since edits and pins are both stored under this key.
        const QString key = channel->key();
        MediaItemPtr shown = channel;
        if (const ChannelEdit *edit = edits.find(key)) {
            // Tested before the pins, so a channel that is both hidden and pinned stays out.
            if (edit->hidden)
                continue;
            if (edit->name) {
                // The item is shared with the list that was passed in, so the new name goes on a
                // copy.
                MediaItem renamed = *channel;
                renamed.name = *edit->name;
                shown = makeItem(std::move(renamed));
            }
        }
        if (const auto at = pinAt.constFind(key); at != pinAt.constEnd())
            pinSlots[*at] = std::move(shown);
        else
            rest.push_back(std::move(shown));
    }
    MediaList result;
    result.reserve(pinSlots.size() + rest.size());
    for (MediaItemPtr &channel : pinSlots) {
        // A slot stays empty when its pinned channel is not in this list or is hidden, or when its
        // key is repeated later among the pins.
        if (channel)
            result.push_back(std::move(channel));
    }
    result.insert(result.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return makeList(std::move(result));
}

} // namespace brintle
