#pragma once

#include "models/media.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace brintle {

// The user's edit of one live channel. Immutable.
struct ChannelEdit {
    std::optional<QString> name; // the user's name; none shows the provider's
    QString providerName;        // the channel's name when the edit was first made
    bool hidden = false;

    // Keeps the name; hidden changes only when given.
    [[nodiscard]] ChannelEdit copyWith(std::optional<bool> hidden = std::nullopt) const;
    // Sets the name as given: none clears it.
    [[nodiscard]] ChannelEdit copyWith(std::optional<bool> hidden, std::optional<QString> name) const;

    // {"o": provider name, "n": name when set, "h": 1 when hidden}.
    [[nodiscard]] Json toJson() const;
    // Throws RecordError when the value is not an object or "n" is neither text nor null.
    [[nodiscard]] static ChannelEdit fromJson(const Json &json);

    bool operator==(const ChannelEdit &) const = default;
};

// One profile's channel renames, hides and pins. Mutable: AppState owns one and keeps
// its invariants (no empty edits, hidden channels unpinned, each key pinned once).
class ChannelEdits
{
public:
    using Entry = std::pair<QString, ChannelEdit>;

    [[nodiscard]] bool isEmpty() const { return m_edits.empty() && m_pins.isEmpty(); }
    void clear();

    // The edits in the order their keys were first stored.
    [[nodiscard]] const std::vector<Entry> &edits() const { return m_edits; }
    [[nodiscard]] const ChannelEdit *find(const QString &key) const;
    // A new key goes last; a stored key keeps its place.
    void put(const QString &key, ChannelEdit edit);
    bool remove(const QString &key);

    // Pinned channel keys, the first shown first.
    [[nodiscard]] const QStringList &pins() const { return m_pins; }
    [[nodiscard]] QStringList &pins() { return m_pins; }

    // {"edits": {key: edit, ...}, "pins": [key, ...]}.
    [[nodiscard]] Json toJson() const;
    // Adds what the stored form holds. Throws RecordError at the first damaged part,
    // keeping everything read before it.
    void readJson(const Json &json);

    bool operator==(const ChannelEdits &other) const { return m_edits == other.m_edits && m_pins == other.m_pins; }

private:
    std::vector<Entry> m_edits;
    QHash<QString, std::size_t> m_index;
    QStringList m_pins;
};

// The live list with the edits applied: hidden channels left out, renamed ones copied
// with the new name (same key), pinned ones first in pin order. No edits and no pins
// answer the very list given.
[[nodiscard]] MediaListPtr applyChannelEdits(const MediaListPtr &channels, const ChannelEdits &edits);

} // namespace brintle
