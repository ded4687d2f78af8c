/*
 * Turns the user's lists, saved sources and channel edits into one JSON object and merges such an
 * object back into the running state. Export passes sources through SyncPolicy::sanitizeSource and
 * recents through recentJson. Import parses everything into a BackupData first, then merges the
 * lists, reminders, edits and sources in that order, refills the passwords of recents and
 * announces once at the end.
 */
#include "state/app_state.h"

#include "services/sync/sync_policy.h"
#include "state/backup_exchange.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace brintle {

namespace {

Json textArray(const QStringList &texts)
{
    Json array = Json::array();
    for (const QString &text : texts)
        array.push_back(utf8(text));
    return array;
}

} // namespace

Json AppState::exportData() const
{
    Json sources = Json::array();
    for (const Source &source : m_sourceBook.sources())
        sources.push_back(SyncPolicy::sanitizeSource(source.toJson()));

    QStringList positionKeys = m_lists.positions().keys();
    positionKeys.sort();
    Json positions = Json::object();
    for (const QString &key : positionKeys)
        positions.emplace(utf8(key), m_lists.positions().value(key));

    // Sorted so that the array does not depend on the container's own iteration order and the same
    // watched set exports the same way.
    QStringList watched(m_lists.watched().begin(), m_lists.watched().end());
    watched.sort();

    Json reminders = Json::array();
    for (const Reminder &reminder : m_lists.reminders())
        reminders.push_back(reminder.toJson());

    // The recents' addresses carry the provider's password; the backup has none.
    Json recents = Json::array();
    for (const MediaItemPtr &item : m_lists.recents())
        recents.push_back(m_lists.recentJson(*item));

    Json collections = Json::object();
    for (const auto &[name, keys] : m_lists.collections())
        collections.emplace(utf8(name), textArray(keys));

    Json app = Json::object();
    app["sources"] = std::move(sources);
    app["favorites"] = textArray(m_lists.favorites());
    app["positions"] = std::move(positions);
    app["watched"] = textArray(watched);
    app["reminders"] = std::move(reminders);
    app["recents"] = std::move(recents);
    app["collections"] = std::move(collections);
    app["channelEdits"] = m_lists.channelEdits().toJson();
    return app;
}

void AppState::importData(const Json &map)
{
    // A malformed backup throws here, before the first merge, so a rejected one leaves the state
    // as it was.
    const BackupData backup = BackupData::read(map);

    m_lists.merge(backup);
    m_reminders.merge(backup.reminders);
    // What is already here wins: an edit is put only under a key that has none, and a pin is
    // appended only when absent. Pins A, B merged with B, C become A, B, C.
    if (backup.channelEdits) {
        ChannelEdits &edits = m_lists.channelEdits();
        for (const auto &[key, edit] : backup.channelEdits->edits())
            if (!edits.find(key))
                edits.put(key, edit);
        for (const QString &pin : backup.channelEdits->pins())
            if (!edits.pins().contains(pin))
                edits.pins().append(pin);
        m_editing.save();
        // The new number reaches the views through shownInputs().
        ++m_generation;
    }
    m_sourceBook.addImported(backup.sources);
    // Recents of a saved source get its password back.
    fillRecentPasswords();
    notify();
}

} // namespace brintle
