#pragma once

#include "models/media.h"
#include "services/catalog/channel_edits.h"

#include <QString>

#include <functional>
#include <memory>

namespace brintle {

class PreferencesStore;

// The operations on the current profile's channel renames, hides and pins. The edits themselves
// are loaded with the profile's other lists; this part keeps their rules (no empty edit, hidden
// channels unpinned, each key pinned once) and stores them. Every operation answers whether
// the edits changed; a change is stored at once and then told to the owner, which rebuilds what
// is shown.
class ChannelEditing
{
public:
    struct Context {
        std::function<ChannelEdits &()> edits;
        // The stored key of the current profile's edits.
        std::function<QString()> storedKey;
        // After an operation changed the edits and stored them.
        std::function<void()> changed;
    };

    ChannelEditing(std::shared_ptr<PreferencesStore> prefs, Context context);

    [[nodiscard]] bool isPinned(const QString &key) const;

    bool hideChannel(const MediaItem &item);
    // Blanks, or the provider's own name, give the channel its provider's name back.
    bool renameChannel(const MediaItem &item, const QString &name);
    bool pinChannel(const MediaItem &item);
    bool unpinChannel(const QString &key);
    // Moves a pin by places, stopping at either end.
    bool movePinned(const QString &key, int steps);
    bool resetChannel(const QString &key);
    bool resetAllChannelEdits();

    // The stored edit of the item, or a new one that changes nothing.
    [[nodiscard]] ChannelEdit editOf(const MediaItem &item) const;
    // An edit that changes nothing takes the channel back to plain.
    void putEdit(const MediaItem &item, const ChannelEdit &edit);
    // Writes the edits; nothing without an open store.
    void save();

private:
    bool settle(bool changed);
    [[nodiscard]] ChannelEdits &edits() const { return m_context.edits(); }

    std::shared_ptr<PreferencesStore> m_prefs;
    Context m_context;
};

} // namespace brintle
