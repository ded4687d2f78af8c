/*
 * Parses backup JSON into a BackupData value and checks its shape on the way. BackupData::read
 * fetches the members through small helpers: a missing or null one leaves its part empty, while a
 * list or map of the wrong type throws RecordError and no result comes back. Channel edits are
 * treated more leniently and are dropped alone when they cannot be read. Nothing here touches the
 * application's state; merging is left to the caller.
 */
#include "state/backup_exchange.h"

#include "services/sync/sync_policy.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace brintle {

namespace {

// The member, or null when it is missing or null.
const Json *present(const Json &map, const char *name)
{
    const auto it = map.find(name);
    return it == map.end() || it->is_null() ? nullptr : &*it;
}

const Json *arrayOf(const Json &map, const char *name)
{
    const Json *value = present(map, name);
    if (value && !value->is_array())
        throw RecordError(std::string("\"") + name + "\" must be an array");
    return value;
}

const Json *objectOf(const Json &map, const char *name)
{
    const Json *value = present(map, name);
    if (value && !value->is_object())
        throw RecordError(std::string("\"") + name + "\" must be an object");
    return value;
}

QStringList textsOf(const Json &array)
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(array.size()));
    for (const Json &value : array)
        texts.append(json::looseText(value));
    return texts;
}

// Takes whole numbers and floats, cutting a fraction toward zero, so 1500.9 becomes 1500. Text,
// booleans and null throw, which fails the whole backup.
qint64 positionOf(const Json &value)
{
    // An unsigned value above INT64_MAX would not survive the conversion: 9223372036854775808
    // would come out negative. It is no float either, so it falls through to the throw.
    if (value.is_number_integer() && !(value.is_number_unsigned() && value.get<quint64>() > quint64(INT64_MAX)))
        return value.get<qint64>();
    if (value.is_number_float()) {
        // A NaN fails both comparisons below and ends at the throw as well.
        const double number = std::trunc(value.get<double>());
        // Beyond what a position can be; converting it would be undefined.
        if (number > -9.2e18 && number < 9.2e18)
            return static_cast<qint64>(number);
    }
    throw RecordError("\"positions\" must map keys to numbers of milliseconds");
}

} // namespace

BackupData BackupData::read(const Json &map)
{
    if (!map.is_object())
        throw RecordError("a backup must be an object");
    BackupData data;
    if (const Json *sources = arrayOf(map, "sources"))
        for (const Json &source : *sources) {
            // Checked first, so that sanitizeSource() is given an object. One malformed source
            // rejects the backup.
            json::requireObject(source, "a source");
            // Whatever made the backup, a password comes only from the user.
            data.sources.push_back(Source::fromJson(SyncPolicy::sanitizeSource(source)));
        }
    if (const Json *favorites = arrayOf(map, "favorites"))
        data.favorites = textsOf(*favorites);
    if (const Json *positions = objectOf(map, "positions"))
        for (const auto &[key, value] : positions->items())
            data.positions.emplace_back(qstr(key), positionOf(value));
    if (const Json *watched = arrayOf(map, "watched"))
        data.watched = textsOf(*watched);
    // An entry for which fromJson() yields no reminder is skipped, and the others are kept.
    if (const Json *reminders = arrayOf(map, "reminders"))
        for (const Json &value : *reminders)
            if (auto reminder = Reminder::fromJson(value))
                data.reminders.push_back(std::move(*reminder));
    if (const Json *recents = arrayOf(map, "recents"))
        for (const Json &value : *recents)
            data.recents.push_back(makeItem(MediaItem::fromJson(value)));
    if (const Json *collections = objectOf(map, "collections")) {
        for (const auto &[name, keys] : collections->items()) {
            if (!keys.is_array())
                throw RecordError("each of \"collections\" must be an array");
            data.collections.emplace_back(qstr(name), textsOf(keys));
        }
    }
    if (const Json *edits = present(map, "channelEdits")) {
        try {
            // Read into a local and moved over only after readJson() has returned. A failure
            // halfway therefore leaves data.channelEdits empty, and importData() then skips the
            // edits.
            ChannelEdits read;
            read.readJson(*edits);
            data.channelEdits = std::move(read);
        } catch (const std::exception &) {
            // The rest of the backup still counts.
        }
    }
    return data;
}

} // namespace brintle
