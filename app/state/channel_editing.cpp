/*
 * Every operation works on the edits that the context hands out at the moment of the call, so
 * nothing here keeps a copy that could go stale. The operations change names, hidden flags or pins
 * in memory and end in settle, which writes the edits and then tells the owner. Calling putEdit or
 * save directly skips that announcement.
 */
#include "state/channel_editing.h"

#include "engine/plugins/preferences_store.h"
#include "state/personal_lists.h"

#include <nlohmann/json.hpp>

namespace brintle {

ChannelEditing::ChannelEditing(std::shared_ptr<PreferencesStore> prefs, Context context)
    : m_prefs(std::move(prefs)), m_context(std::move(context))
{}

bool ChannelEditing::isPinned(const QString &key) const
{
    return edits().pins().contains(key);
}

ChannelEdit ChannelEditing::editOf(const MediaItem &item) const
{
    if (const ChannelEdit *stored = edits().find(item.key()))
        return *stored;
    return ChannelEdit{std::nullopt, item.name, false};
}

void ChannelEditing::putEdit(const MediaItem &item, const ChannelEdit &edit)
{
    // An entry with neither a name nor the hidden flag is removed, so blanking the name of a
    // visible channel leaves no entry behind.
    if (!edit.name && !edit.hidden)
        edits().remove(item.key());
    else
        edits().put(item.key(), edit);
}

bool ChannelEditing::hideChannel(const MediaItem &item)
{
    putEdit(item, editOf(item).copyWith(true));
    edits().pins().removeAll(item.key());
    return settle(true);
}

bool ChannelEditing::renameChannel(const MediaItem &item, const QString &name)
{
    const ChannelEdit edit = editOf(item);
    const QString trimmed = name.trimmed();
    std::optional<QString> own;
    // The comparison is with the provider's name in the edit, not with item.name. With the
    // provider's "News 1", typing " News 1 " leaves own unset, while " My News " stores "My News".
    if (!trimmed.isEmpty() && trimmed != edit.providerName)
        own = trimmed;
    putEdit(item, edit.copyWith(std::nullopt, own));
    return settle(true);
}

bool ChannelEditing::pinChannel(const MediaItem &item)
{
    const QString key = item.key();
    if (isPinned(key))
        return false;
    edits().pins().append(key);
    return settle(true);
}

bool ChannelEditing::unpinChannel(const QString &key)
{
    return settle(edits().pins().removeAll(key) > 0);
}

bool ChannelEditing::movePinned(const QString &key, int steps)
{
    auto order = PersonalLists::moved(edits().pins(), key, steps, false);
    if (!order)
        return false;
    edits().pins() = std::move(*order);
    return settle(true);
}

bool ChannelEditing::resetChannel(const QString &key)
{
    // Both removals run before their results are combined; inside one || expression, a removed
    // edit would leave the pin in place.
    const bool hadEdit = edits().remove(key);
    const bool hadPin = edits().pins().removeAll(key) > 0;
    return settle(hadEdit || hadPin);
}

bool ChannelEditing::resetAllChannelEdits()
{
    if (edits().isEmpty())
        return false;
    edits().clear();
    return settle(true);
}

bool ChannelEditing::settle(bool changed)
{
    // Saving comes first, so the owner's callback runs when the store already has the change.
    if (changed) {
        save();
        if (m_context.changed)
            m_context.changed();
    }
    return changed;
}

void ChannelEditing::save()
{
    if (!m_prefs || !m_prefs->isOpen())
        return;
    const Json stored = edits().toJson();
    // The replace handler swaps invalid UTF-8 for a substitute character, where the default
    // handler would throw and lose the save.
    m_prefs->setString(m_context.storedKey(),
                       qstr(stored.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
}

} // namespace brintle
