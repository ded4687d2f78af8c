/*
 * Brings each synced preference to one value by a three-way merge between this device, the
 * server's fetched copy and the snapshot of what both last agreed on. A run fetches, loads the
 * snapshot, checks it against the server's mark, then merges key by key. Local writes happen
 * inside that merge, while uploads are gathered and sent afterwards, and a refused upload goes
 * back through the same merge over the server's newer copy. The steps share the fetched items, the
 * snapshot and the flag for a server that went back, so their order matters. The new snapshot and
 * mark are stored last.
 */
#include "services/sync/sync_engine.h"

#include <nlohmann/json.hpp>

#include "engine/plugins/preferences_store.h"
#include "services/sync/sync_merge.h"
#include "services/sync/sync_policy.h"

#include <QLoggingCategory>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <variant>

namespace brintle {

Q_DECLARE_LOGGING_CATEGORY(lcSync)

namespace {

const QString kBaseKey = QStringLiteral("syncBase");
// The server's store and revision as of the last run, kept apart from the snapshot so that an
// older version of the program still reads the snapshot.
const QString kMarkKey = QStringLiteral("syncMark");
const QString kFavorites = QStringLiteral("favorites");

// The snapshot is keyed by preference key and read once per run; member order does not matter.
using PlainJson = nlohmann::json;

Json jsonOf(const PreferenceValue &stored)
{
    return std::visit(
        [](const auto &v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                return utf8(v);
            } else if constexpr (std::is_same_v<T, QStringList>) {
                Json::array_t texts;
                texts.reserve(static_cast<std::size_t>(v.size()));
                for (const QString &text : v)
                    texts.emplace_back(utf8(text));
                return texts;
            } else {
                // Numbers keep their kind: a stored double 15.0 becomes a JSON float and later
                // gets the tag "d", while the integer 15 gets "i", and a scalar comparison treats
                // the two as different.
                return v;
            }
        },
        stored);
}

std::string textOf(const Json &value)
{
    // A string comes out without quotes and a number as its digits, so 7 gives "7". Bytes that are
    // no valid UTF-8 are replaced, where a plain dump would throw.
    return value.is_string() ? value.get<std::string>() : value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<QString> qtextOf(const std::optional<std::string> &text)
{
    // None must stay none and not turn into an empty text, because an upload without a value
    // deletes the key on the server.
    return text ? std::optional<QString>(qstr(*text)) : std::nullopt;
}

std::optional<std::string> utf8Of(const std::optional<QString> &text)
{
    return text ? std::optional<std::string>(utf8(*text)) : std::nullopt;
}

// One member of the snapshot: a numeric "rev" and a "value" that is an envelope or null.
std::optional<SyncEngine::BaseEntry> baseEntryOf(const PlainJson &entry)
{
    const auto rev = entry.find("rev");
    const auto value = entry.find("value");
    // A null value is a real entry, meaning both sides agreed that the key is not set; an absent
    // "value" makes the entry unreadable.
    if (rev == entry.end() || value == entry.end() || !(value->is_string() || value->is_null()))
        return std::nullopt;
    SyncEngine::BaseEntry read;
    if (rev->is_number_integer()) {
        read.rev = rev->get<qint64>();
    } else if (rev->is_number_float() && std::isfinite(rev->get<double>()) && std::abs(rev->get<double>()) < 9.0e18) {
        // The bound of 9.0e18 lies below 2^63, about 9.22e18, so this cast cannot overflow. A
        // revision written as 12.0 reads as 12.
        read.rev = static_cast<qint64>(rev->get<double>());
    } else {
        return std::nullopt;
    }
    if (value->is_string())
        read.value = value->get<std::string>();
    return read;
}

} // namespace

SyncEngine::SyncEngine(SyncApi &api, std::shared_ptr<PreferencesStore> prefs, SyncValueCheck check,
                       std::function<void()> onApplied)
    : m_api(api), m_prefs(std::move(prefs)), m_check(std::move(check)), m_onApplied(std::move(onApplied))
{}

QCoro::Task<SyncReport> SyncEngine::run()
{
    // Values written by any part of the application since the last run are seen.
    if (m_prefs->isOpen())
        m_prefs->reload();
    else
        m_prefs->open();

    QCoro::Task<QMap<QString, RemoteItem>> fetching = m_api.fetch();
    m_remote = co_await std::move(fetching);
    loadBase();
    // Needs the mark from the fetch just finished, and must follow loadBase, which would otherwise
    // refill a snapshot dropped here.
    compareMark();

    QStringList keys;
    QSet<QString> seen;
    const auto collect = [&](const QString &key) {
        if (SyncPolicy::kindOf(key) && !seen.contains(key)) {
            seen.insert(key);
            keys.append(key);
        }
    };
    for (const QString &key : m_prefs->keys())
        collect(key);
    for (auto it = m_remote.constBegin(); it != m_remote.constEnd(); ++it)
        collect(it.key());
    // A key found only here is gone from both sides. Merging it settles its entry at revision 0
    // with no value, so the old value no longer counts as agreed.
    for (const auto &[key, entry] : m_base)
        collect(key);

    std::vector<std::pair<QString, std::optional<std::string>>> uploads;
    for (const QString &key : std::as_const(keys)) {
        KeyMerge merged = mergeKey(key);
        if (merged.next == KeyMerge::upload)
            uploads.emplace_back(key, std::move(merged.envelope));
    }
    // Called once for the whole pass and before the first upload is awaited, so the new local
    // values are announced even if an upload then fails.
    if (m_writes > 0 && m_onApplied)
        m_onApplied();

    for (auto &[key, first] : uploads) {
        std::optional<std::string> value = std::move(first);
        for (int attempt = 1; attempt <= kTries; ++attempt) {
            const auto held = m_remote.constFind(key);
            // Looked up on each attempt, since a conflict replaces the item and with it the
            // revision to build on. A key the server did not list starts from 0.
            const qint64 baseRev = held == m_remote.constEnd() ? 0 : held->rev;
            QCoro::Task<std::variant<qint64, Conflict>> putting = m_api.put(key, qtextOf(value), baseRev);
            const std::variant<qint64, Conflict> answer = co_await std::move(putting);
            if (const qint64 *rev = std::get_if<qint64>(&answer)) {
                m_base[key] = BaseEntry{*rev, std::move(value)};
                break;
            }
            // The last refusal is not merged again. The key's snapshot entry stays as it was, so
            // the next run merges from that older agreement.
            if (attempt == kTries) {
                qCInfo(lcSync).noquote() << "the server held a newer copy of" << key << kTries
                                         << "times in a row; the key waits for the next run";
                break;
            }
            // Another device wrote the key since the fetch: merge again over its copy.
            m_remote.insert(key, std::get<Conflict>(answer).item);
            // mergeKey does not return whether it wrote here; the counter's growth shows it.
            const int writesBefore = m_writes;
            KeyMerge again = mergeKey(key);
            if (m_writes > writesBefore && m_onApplied)
                m_onApplied();
            // The newer copy either matches the merged value, which mergeKey has already recorded
            // as agreed, or cannot be read here. Neither leaves anything to send.
            if (again.next != KeyMerge::upload)
                break;
            value = std::move(again.envelope);
        }
    }

    saveBase();
    co_return SyncReport{m_keptFavorites};
}

QCoro::Task<> SyncEngine::forget(std::shared_ptr<PreferencesStore> prefs)
{
    if (prefs && prefs->isOpen()) {
        prefs->remove(kBaseKey);
        prefs->remove(kMarkKey);
    }
    co_return;
}

// Writes the merged value here and records agreement itself, but leaves sending to run. For a set
// with base [a, b], local [a] and remote [a, b, c], b was removed here and c added there: the
// result [a, c] is written locally and returned for upload. A malformed envelope throws out of
// decodeValue and ends the run.
SyncEngine::KeyMerge SyncEngine::mergeKey(const QString &key)
{
    const std::optional<SyncKind> kind = SyncPolicy::kindOf(key);
    if (!kind)
        return {};
    const Json local = localValue(key);
    const Json outgoing = SyncPolicy::outgoing(key, local);

    const auto held = m_remote.constFind(key);
    const bool onServer = held != m_remote.constEnd();
    // A deleted key the server still lists has no value, so it merges as null like an absent one,
    // but its revision is kept for the upload.
    const Json remote = onServer ? decodeValue(utf8Of(held->value)) : Json();
    const auto agreed = m_base.find(key);
    // Told apart from a null base, which is an agreed "not set". With local 5 and remote 7 for a
    // scalar, an agreed null makes 5 a change made here and it wins; with no agreement at all the
    // server's 7 is normally taken.
    const bool hasBase = agreed != m_base.end();
    const Json base = hasBase ? decodeValue(agreed->second.value) : Json();

    Json merged = mergeValue(*kind, key, base, hasBase, outgoing, remote, m_serverWentBack);
    // A My List is never emptied by a sync: the kept list goes back to the server.
    if (SyncPolicy::baseOf(key) == kFavorites && outgoing.is_array() && !outgoing.empty() && merged.is_array()
        && merged.empty()) {
        m_keptFavorites = true;
        merged = outgoing;
    }

    // A value no reader here takes would stop the application at its next start; such a key
    // waits, untouched on both sides, until a readable value comes.
    std::optional<Json> readable = m_check ? m_check(key, merged) : std::optional<Json>(merged);
    if (!readable) {
        if (!m_skipped.contains(key)) {
            m_skipped.insert(key);
            qCWarning(lcSync).noquote() << "the synced value of" << key << "cannot be read here; the key is left alone";
        }
        // The snapshot entry is left too, so a readable value that comes later merges from the
        // same agreement.
        return {KeyMerge::skipped, std::nullopt};
    }
    // Both comparisons below use the reader's form. If 15.0 came from the server and the check
    // gave 15, a local 15 needs no write, but the server's copy differs and 15 is uploaded.
    merged = std::move(*readable);

    if (!sameValue(*kind, key, merged, outgoing)) {
        write(key, SyncPolicy::incoming(key, merged, local));
        ++m_writes;
    }
    if (sameValue(*kind, key, merged, remote)) {
        // Without a server item the remote value is null, so agreement at revision 0 means the key
        // is set on neither side.
        m_base[key] = BaseEntry{onServer ? held->rev : 0, encodeValue(merged)};
        return {};
    }
    // The snapshot is not touched yet: the new revision is known only once the server accepts the
    // upload.
    return {KeyMerge::upload, encodeValue(merged)};
}

Json SyncEngine::localValue(const QString &key) const
{
    const std::optional<PreferenceValue> stored = m_prefs->value(key);
    return stored ? jsonOf(*stored) : Json();
}

void SyncEngine::write(const QString &key, const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        m_prefs->remove(key);
        return;
    case Json::value_t::string:
        m_prefs->setString(key, qstr(value.get_ref<const std::string &>()));
        return;
    case Json::value_t::boolean:
        m_prefs->setBool(key, value.get<bool>());
        return;
    case Json::value_t::number_integer:
        m_prefs->setInt(key, value.get<std::int64_t>());
        return;
    case Json::value_t::number_unsigned:
        // JSON's unsigned type reaches past what setInt takes; a number above 2^63 - 1 is not
        // stored, as the cast would turn it negative.
        if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            m_prefs->setInt(key, static_cast<qint64>(value.get<std::uint64_t>()));
        return;
    case Json::value_t::number_float:
        m_prefs->setDouble(key, value.get<double>());
        return;
    case Json::value_t::array: {
        QStringList texts;
        // The store holds only texts in a list, so [1, "a"] is written as "1" and "a".
        texts.reserve(static_cast<qsizetype>(value.size()));
        for (const Json &element : value)
            texts.append(qstr(textOf(element)));
        m_prefs->setStringList(key, texts);
        return;
    }
    default:
        return;
    }
}

void SyncEngine::loadBase()
{
    m_base.clear();
    std::optional<PreferenceValue> stored;
    try {
        // A store that throws here counts as having no snapshot, and the run goes on without any
        // agreement.
        stored = m_prefs->value(kBaseKey);
    } catch (const std::exception &) {}
    const QString *text = stored ? std::get_if<QString>(&*stored) : nullptr;
    if (!text || text->isEmpty())
        return;
    const PlainJson snapshot = PlainJson::parse(utf8(*text), nullptr, false);
    if (!snapshot.is_object()) {
        qCWarning(lcSync) << "the sync snapshot cannot be read; every key merges as if new";
        return;
    }
    for (const auto &[key, entry] : snapshot.items()) {
        std::optional<BaseEntry> read = entry.is_object() ? baseEntryOf(entry) : std::nullopt;
        if (!read) {
            qCWarning(lcSync) << "the sync snapshot cannot be read; every key merges as if new";
            // Entries read before the bad one go as well: a run works from the whole snapshot or
            // from none.
            m_base.clear();
            return;
        }
        m_base[qstr(key)] = std::move(*read);
    }
}

void SyncEngine::compareMark()
{
    const std::optional<ServerMark> seen = storedMark();
    if (!seen)
        return;
    const std::optional<ServerMark> &now = m_api.mark();
    // With store A at revision 40 remembered, A at 45 keeps the snapshot. A at 30 went back; store
    // B at any revision, or no mark at all, is other data.
    if (now && now->store == seen->store && now->revision >= seen->revision)
        return;
    // What the server lacks was lost there, not deleted: merge without the snapshot, so nothing
    // here is deleted, and where the server went back to older data this device's values win.
    m_serverWentBack = now && now->store == seen->store;
    qCInfo(lcSync).noquote() << (m_serverWentBack ? "the server's data is older than at the last sync"
                                                  : "the server holds other data than at the last sync")
                             << "; merging without deleting anything on this device";
    // The merges heed the went-back flag only for keys without a base, so it has no effect unless
    // the snapshot is cleared too.
    m_base.clear();
}

std::optional<ServerMark> SyncEngine::storedMark() const
{
    std::optional<PreferenceValue> stored;
    try {
        stored = m_prefs->value(kMarkKey);
    } catch (const std::exception &) {}
    // No stored mark gives none, which leaves the snapshot in use; only a mark that is present but
    // unreadable counts against it.
    const QString *text = stored ? std::get_if<QString>(&*stored) : nullptr;
    if (!text || text->isEmpty())
        return std::nullopt;
    const PlainJson mark = PlainJson::parse(utf8(*text), nullptr, false);
    const auto store = mark.is_object() ? mark.find("store") : mark.end();
    const auto revision = mark.is_object() ? mark.find("revision") : mark.end();
    if (!mark.is_object() || store == mark.end() || revision == mark.end() || !store->is_string()
        || !revision->is_number_integer()) {
        // Unreadable: as if the store changed, which deletes nothing.
        return ServerMark{};
    }
    return ServerMark{qstr(store->get<std::string>()), revision->get<qint64>()};
}

void SyncEngine::saveBase()
{
    PlainJson snapshot = PlainJson::object();
    // An agreed "not set" is written as a JSON null, which baseEntryOf accepts, so it survives to
    // the next run as an agreement.
    for (const auto &[key, entry] : m_base)
        snapshot[utf8(key)] = {{"rev", entry.rev}, {"value", entry.value ? PlainJson(*entry.value) : PlainJson()}};
    m_prefs->setString(kBaseKey, qstr(snapshot.dump(-1, ' ', false, PlainJson::error_handler_t::replace)));
    // This mark includes the revisions answered to this run's uploads, so a server later put back
    // to a state before them is noticed.
    if (const std::optional<ServerMark> &mark = m_api.mark()) {
        const PlainJson kept = {{"store", utf8(mark->store)}, {"revision", mark->revision}};
        m_prefs->setString(kMarkKey, qstr(kept.dump()));
    } else {
        // A mark left from an earlier run would never match a server that sends none, and every
        // later run would drop its snapshot.
        m_prefs->remove(kMarkKey);
    }
}

} // namespace brintle
