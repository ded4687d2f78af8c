/*
 * Holds one profile's lists in memory and mirrors them in the preferences store, under keys that k
 * derives from the profile id. The profile id has to be set before load, which empties the members
 * and reads each stored value back. Changes to favourites, positions, collections and the like go
 * to the members first and then to the matching write or remove method, which does nothing while
 * the store is missing or closed. Favourites and collections hold item keys only; resolve turns
 * these into shown items through the context's callbacks. Channel edits and reminders are read
 * here but not written.
 */
#include "state/personal_lists.h"

#include "engine/plugins/preferences_store.h"
#include "models/profile.h"
#include "services/sync/sync_policy.h"
#include "state/backup_exchange.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace brintle {

namespace {

// These names are the stored keys, so renaming one leaves the values already saved under it
// unread. A new name also belongs in the loop of forgetProfile, or its value outlives the profile.
const QString kFavorites = QStringLiteral("favorites");
const QString kRecents = QStringLiteral("recents");
const QString kSearches = QStringLiteral("searches");
const QString kPositions = QStringLiteral("positions");
const QString kDurations = QStringLiteral("durations");
const QString kWatched = QStringLiteral("watched");
const QString kCollections = QStringLiteral("collections");
const QString kIntroSkips = QStringLiteral("introSkips");
const QString kDeckSkips = QStringLiteral("deckSkips");
const QString kChannelEdits = QStringLiteral("channelEdits");
const QString kReminders = QStringLiteral("reminders");

// Large maps such as the positions parse far faster without kept member order.
using PlainJson = nlohmann::json;

// Gives compact text with non-ASCII characters left as they are. The replace handler puts U+FFFD
// where a string is not valid UTF-8; the default one would throw, and a single odd key would keep
// the whole list from being written.
std::string jsonText(const auto &value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Drops a fraction towards zero: 12.9 gives 12 and -12.9 gives -12. Anything but a number throws,
// which ends the loop of the reader that called it, so the members inserted before it stay.
qint64 wholeNumber(const auto &value)
{
    if (value.is_number_integer())
        return value.template get<qint64>();
    if (value.is_number())
        return static_cast<qint64>(std::trunc(value.template get<double>()));
    throw RecordError("not a number");
}

// Reads {"key": number, ...} in member order, keeping the members before the first one that is
// not a number: ordered_json would find each key by a linear search.
class OrderedNumbers final : public nlohmann::json_sax<PlainJson>
{
public:
    std::vector<std::pair<QString, qint64>> members;

    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t value) override { return take(value); }
    bool number_unsigned(number_unsigned_t value) override { return take(static_cast<qint64>(value)); }
    bool number_float(number_float_t value, const string_t &) override
    {
        return std::isfinite(value) && take(static_cast<qint64>(std::trunc(value)));
    }
    bool string(string_t &) override { return false; }
    bool binary(binary_t &) override { return false; }
    // Only the outermost object is accepted: a nested one raises the depth to 2, and returning
    // false stops the parse. For {"a": 5, "b": {}, "c": 7} the members end up holding a alone.
    bool start_object(std::size_t) override { return ++m_depth == 1; }
    bool key(string_t &key) override
    {
        m_key = qstr(key);
        return true;
    }
    bool end_object() override { return --m_depth == 0; }
    bool start_array(std::size_t) override { return false; }
    bool end_array() override { return false; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    bool take(qint64 value)
    {
        // A number outside the object has no key to go with, so it ends the parse too.
        if (m_depth != 1)
            return false;
        members.emplace_back(m_key, value);
        return true;
    }
    int m_depth = 0;
    QString m_key;
};

bool sameIgnoringCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

MediaList itemsOf(const PersonalLists::Entries &entries)
{
    MediaList items;
    items.reserve(entries.size());
    for (const PersonalLists::Entry &entry : entries)
        items.push_back(entry.item);
    return items;
}

// Collects the stored keys, not those of the shown items. The move methods need these, since moved
// compares them with the stored list, where a channel may stand under the key of a merged copy.
QSet<QString> keysOf(const PersonalLists::Entries &entries)
{
    QSet<QString> keys;
    for (const PersonalLists::Entry &entry : entries)
        keys.insert(entry.key);
    return keys;
}

} // namespace

// The context must set byKey, alternatesFor and nowMs, which are called without a check; only
// passwordOf may be left empty. Nothing is read here: the lists stay empty until load.
PersonalLists::PersonalLists(std::shared_ptr<PreferencesStore> prefs, Context context)
    : m_prefs(std::move(prefs)), m_context(std::move(context)), m_profileId(QString::fromLatin1(kDefaultProfileId))
{}

// For a profile "p2" the key "favorites" becomes "favorites:p2". forgetProfile builds the same
// form by hand for a profile that need not be the current one, so the two must change together.
QString PersonalLists::k(const QString &key) const
{
    return m_profileId == QLatin1String(kDefaultProfileId) ? key : key + QLatin1Char(':') + m_profileId;
}

// None stands both for a store that cannot be read and for a key without a value; the readers
// treat the two alike and leave their list empty.
std::optional<QString> PersonalLists::storedText(const QString &key) const
{
    if (!m_prefs || !m_prefs->isOpen())
        return std::nullopt;
    return m_prefs->getString(k(key));
}

void PersonalLists::remove(const QString &key)
{
    if (m_prefs && m_prefs->isOpen())
        m_prefs->remove(k(key));
}

// Empties memory only; the stored values stay. A new list member has to be added here, or load
// would mix the previous profile's entries into the next one's.
void PersonalLists::clear()
{
    m_favorites.clear();
    m_favoriteSet.clear();
    m_recents.clear();
    m_positions.clear();
    m_durations.clear();
    m_durationOrder.clear();
    m_watched.clear();
    m_reminders.clear();
    m_searches.clear();
    m_collections.clear();
    m_deckSkips.clear();
    m_channelEdits.clear();
    m_introSkips.clear();
}

void PersonalLists::load()
{
    clear();
    // readReminders and readRecents use m_prefs without a check of their own and rely on this one.
    // The members are already empty at this point, so a closed store gives empty lists, not those
    // of the profile before.
    if (!m_prefs || !m_prefs->isOpen())
        return;
    readChannelEdits();
    readIntroSkips();
    readDeckSkips();
    readCollections();
    m_searches = m_prefs->getStringList(k(kSearches)).value_or(QStringList());
    readPositions();
    readDurations();
    const QStringList watched = m_prefs->getStringList(k(kWatched)).value_or(QStringList());
    m_watched = QSet<QString>(watched.begin(), watched.end());
    readReminders();
    for (const QString &key : m_prefs->getStringList(k(kFavorites)).value_or(QStringList())) {
        // A key stored twice is taken once, at its first place. The list and the set must hold the
        // same keys: the list gives the order, the set the quick lookup, and removeOne in
        // toggleFavorite takes out a single occurrence.
        if (!m_favoriteSet.contains(key)) {
            m_favoriteSet.insert(key);
            m_favorites.append(key);
        }
    }
    readRecents();
}

// Each protected value keeps what was read of it before the damage and loading goes on.
void PersonalLists::readChannelEdits()
{
    try {
        if (const auto text = storedText(kChannelEdits))
            m_channelEdits.readJson(Json::parse(utf8(*text)));
    } catch (const std::exception &) {}
}

void PersonalLists::readIntroSkips()
{
    try {
        if (const auto text = storedText(kIntroSkips)) {
            const Json stored = Json::parse(utf8(*text));
            for (const auto &[key, value] : stored.items())
                m_introSkips.insert(qstr(key), IntroWindow::fromJson(value));
        }
    } catch (const std::exception &) {}
}

void PersonalLists::readDeckSkips()
{
    // Text that does not parse gives nothing, as parse throws before the loop. A value that is not
    // a number keeps the members before it, and these come in sorted key order, not in the order
    // of the text, because PlainJson sorts its members.
    try {
        if (const auto text = storedText(kDeckSkips)) {
            const PlainJson stored = PlainJson::parse(utf8(*text));
            for (const auto &[key, value] : stored.items())
                m_deckSkips.insert(qstr(key), wholeNumber(value));
        }
    } catch (const std::exception &) {}
}

void PersonalLists::readCollections()
{
    try {
        if (const auto text = storedText(kCollections)) {
            const Json stored = Json::parse(utf8(*text));
            for (const auto &[name, keys] : stored.items()) {
                // The collection is added before its keys are read, so damage among the keys still
                // leaves its name and the keys read so far. The reference holds because nothing
                // else is added to m_collections until the inner loop ends.
                Collection &collection = m_collections.emplace_back(qstr(name), QStringList());
                for (const Json &key : keys)
                    collection.second.append(json::looseText(key));
            }
        }
    } catch (const std::exception &) {}
}

void PersonalLists::readPositions()
{
    try {
        if (const auto text = storedText(kPositions)) {
            const PlainJson stored = PlainJson::parse(utf8(*text));
            m_positions.reserve(static_cast<qsizetype>(stored.size()));
            for (const auto &[key, value] : stored.items())
                m_positions.insert(qstr(key), wholeNumber(value));
        }
    } catch (const std::exception &) {}
}

void PersonalLists::readDurations()
{
    std::optional<QString> text;
    try {
        text = storedText(kDurations);
    } catch (const std::exception &) {}
    if (!text)
        return;
    OrderedNumbers reader;
    // The result is left unused because a parse that stops early still leaves the members read up
    // to there, and those are kept.
    PlainJson::sax_parse(utf8(*text), &reader);
    for (auto &[key, duration] : reader.members) {
        // A repeated key keeps its first place in the order but takes its last value. Were it
        // listed twice, writeDurations would write it twice and putDuration would drop its value
        // while one mention remained.
        if (!m_durations.contains(key))
            m_durationOrder.append(key);
        m_durations.insert(key, duration);
    }
}

void PersonalLists::readReminders()
{
    std::optional<PreferenceValue> stored;
    try {
        stored = m_prefs->value(k(kReminders));
    } catch (const std::exception &) {}
    if (!stored)
        return;
    const auto readOne = [this](const Json &value) {
        if (auto reminder = Reminder::fromJson(value))
            m_reminders.push_back(std::move(*reminder));
    };
    // One text per reminder, or the whole list in one text as another device may write it.
    if (const auto *texts = std::get_if<QStringList>(&*stored)) {
        // Parsing without exceptions turns a damaged text into a discarded value, so the loop goes
        // on to the next reminder instead of leaving the function.
        for (const QString &text : *texts)
            readOne(Json::parse(utf8(text), nullptr, false));
    } else if (const auto *text = std::get_if<QString>(&*stored)) {
        const Json list = Json::parse(utf8(*text), nullptr, false);
        if (list.is_array())
            for (const Json &value : list)
                readOne(value);
    }
    m_reminders = keepCurrent(m_reminders, m_context.nowMs());
}

void PersonalLists::readRecents()
{
    std::optional<QStringList> texts;
    try {
        texts = m_prefs->getStringList(k(kRecents));
    } catch (const std::exception &) {}
    for (const QString &text : texts.value_or(QStringList())) {
        // Each item has its own try, so a damaged one costs only itself. The addresses come back
        // without the passwords that recentJson took out; fillRecentPasswords puts them in again.
        try {
            m_recents.push_back(makeItem(MediaItem::fromJson(Json::parse(utf8(text)))));
        } catch (const std::exception &) {}
    }
}

void PersonalLists::writeFavorites()
{
    if (m_prefs && m_prefs->isOpen())
        m_prefs->setStringList(k(kFavorites), m_favorites);
}

void PersonalLists::writeRecents()
{
    if (!m_prefs || !m_prefs->isOpen())
        return;
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(m_recents.size()));
    for (const MediaItemPtr &item : m_recents)
        texts.append(qstr(jsonText(recentJson(*item))));
    m_prefs->setStringList(k(kRecents), texts);
}

// Replaces only the address in the item's JSON; the item in memory keeps its own. Without a
// passwordOf callback an empty password is handed to stripKnownPassword.
Json PersonalLists::recentJson(const MediaItem &item) const
{
    Json json = item.toJson();
    if (item.url) {
        const QString password = m_context.passwordOf ? m_context.passwordOf(item) : QString();
        json["url"] = utf8(SyncPolicy::stripKnownPassword(*item.url, password));
    }
    return json;
}

void PersonalLists::merge(const BackupData &backup)
{
    for (const QString &key : backup.favorites) {
        if (!m_favoriteSet.contains(key)) {
            m_favoriteSet.insert(key);
            m_favorites.append(key);
        }
    }
    for (const auto &[key, position] : backup.positions)
        m_positions.insert(key, position);
    for (const QString &key : backup.watched)
        m_watched.insert(key);
    QSet<QString> recentKeys;
    for (const MediaItemPtr &item : m_recents)
        recentKeys.insert(item->key());
    // The backup's recents go behind the present ones, so what was played here stays in front. An
    // item that is in both keeps its present place and data.
    for (const MediaItemPtr &item : backup.recents)
        if (!recentKeys.contains(item->key())) {
            recentKeys.insert(item->key());
            m_recents.push_back(item);
        }
    for (const auto &[name, keys] : backup.collections) {
        // Names are matched exactly here, unlike in createCollection, which ignores case: a
        // backup's "films" is added beside an existing "Films". For a match, only the keys not yet
        // in it are appended.
        auto collection = findCollection(name);
        if (collection == m_collections.end())
            collection = m_collections.insert(m_collections.end(), Collection(name, {}));
        for (const QString &key : keys)
            if (!collection->second.contains(key))
                collection->second.append(key);
    }
    writeWatched();
    writeCollections();
    writeFavorites();
    writePositions();
    writeRecents();
}

void PersonalLists::writeSearches()
{
    if (m_prefs && m_prefs->isOpen())
        m_prefs->setStringList(k(kSearches), m_searches);
}

void PersonalLists::writePositions()
{
    if (!m_prefs || !m_prefs->isOpen())
        return;
    PlainJson object = PlainJson::object();
    for (auto it = m_positions.cbegin(); it != m_positions.cend(); ++it)
        object[utf8(it.key())] = it.value();
    m_prefs->setString(k(kPositions), qstr(jsonText(object)));
}

void PersonalLists::writeDurations()
{
    if (!m_prefs || !m_prefs->isOpen())
        return;
    // Written member by member: the order is the point, and an ordered object would search
    // its members at each insertion.
    std::string text = "{";
    // Gives text such as {"a":5,"b":7}; the size test sets a comma before each member but the
    // first, and dumping the key as JSON quotes and escapes it. m_durationOrder and m_durations
    // must hold the same keys: one only in the order would be written as 0, and one only in the
    // hash would be left out.
    for (const QString &key : m_durationOrder) {
        if (text.size() > 1)
            text += ',';
        text += jsonText(PlainJson(utf8(key)));
        text += ':';
        text += std::to_string(m_durations.value(key));
    }
    text += '}';
    m_prefs->setString(k(kDurations), qstr(text));
}

void PersonalLists::writeWatched()
{
    if (!m_prefs || !m_prefs->isOpen())
        return;
    QStringList keys(m_watched.begin(), m_watched.end());
    // A QSet has no fixed order, so sorting makes the same marks give the same stored list each
    // time.
    keys.sort();
    m_prefs->setStringList(k(kWatched), keys);
}

void PersonalLists::writeCollections()
{
    if (!m_prefs || !m_prefs->isOpen())
        return;
    // Json keeps the order of its members, which PlainJson would not. The order of the collections
    // is stored in no other way, and readCollections takes it back from there.
    Json object = Json::object();
    for (const auto &[name, keys] : m_collections) {
        Json array = Json::array();
        for (const QString &key : keys)
            array.push_back(utf8(key));
        object.emplace(utf8(name), std::move(array));
    }
    m_prefs->setString(k(kCollections), qstr(jsonText(object)));
}

void PersonalLists::writeIntroSkips()
{
    if (!m_prefs || !m_prefs->isOpen())
        return;
    Json object = Json::object();
    for (auto it = m_introSkips.cbegin(); it != m_introSkips.cend(); ++it)
        object.emplace(utf8(it.key()), it.value().toJson());
    m_prefs->setString(k(kIntroSkips), qstr(jsonText(object)));
}

void PersonalLists::writeDeckSkips()
{
    if (!m_prefs || !m_prefs->isOpen())
        return;
    PlainJson object = PlainJson::object();
    for (auto it = m_deckSkips.cbegin(); it != m_deckSkips.cend(); ++it)
        object[utf8(it.key())] = it.value();
    m_prefs->setString(k(kDeckSkips), qstr(jsonText(object)));
}

// Duplicates are judged by the shown item's key, while the entry keeps the stored one. If "b" and
// "a" are both stored and both shown through channel a, the result is one entry with key "b" and
// item a; moves then work on "b".
PersonalLists::Entries PersonalLists::resolve(const QStringList &keys) const
{
    Entries entries;
    QSet<QString> listed;
    for (const QString &key : keys) {
        MediaItemPtr item = m_context.byKey(key);
        if (!item || listed.contains(item->key()))
            continue;
        listed.insert(item->key());
        entries.push_back({key, std::move(item)});
    }
    return entries;
}

QSet<QString> PersonalLists::copyKeys(const MediaItem &item) const
{
    QSet<QString> keys{item.key()};
    if (item.kind == MediaKind::live)
        for (const MediaItemPtr &copy : m_context.alternatesFor(item))
            keys.insert(copy->key());
    return keys;
}

// Favourites

bool PersonalLists::isFavorite(const MediaItem &item) const
{
    if (m_favoriteSet.contains(item.key()))
        return true;
    // Only live items have merged copies to look through. The test for an empty set spares the
    // call for the copies when nothing could match.
    if (item.kind != MediaKind::live || m_favoriteSet.isEmpty())
        return false;
    const MediaList copies = m_context.alternatesFor(item);
    return std::any_of(copies.begin(), copies.end(),
                       [this](const MediaItemPtr &copy) { return m_favoriteSet.contains(copy->key()); });
}

void PersonalLists::toggleFavorite(const MediaItem &item)
{
    const QString key = item.key();
    // A channel saved through one of its merged copies: the toggle takes every copy away, or
    // "Remove from My list" would leave it a favourite.
    if (item.kind == MediaKind::live && isFavorite(item)) {
        // The keys to remove are gathered once for both containers, which keeps the list and the
        // set alike. copyKeys includes the item's own key, so this also covers a channel saved
        // directly.
        const QSet<QString> gone = copyKeys(item);
        m_favorites.removeIf([&gone](const QString &each) { return gone.contains(each); });
        m_favoriteSet.subtract(gone);
    } else if (m_favoriteSet.contains(key)) {
        m_favorites.removeOne(key);
        m_favoriteSet.remove(key);
    } else {
        m_favorites.append(key);
        m_favoriteSet.insert(key);
    }
    writeFavorites();
}

MediaList PersonalLists::favoriteItems() const
{
    return itemsOf(resolve(m_favorites));
}

PersonalLists::Entries PersonalLists::favoriteEntries() const
{
    return resolve(m_favorites);
}

bool PersonalLists::moveFavorite(const QString &key, int steps, bool toTop)
{
    // Favourites that are not shown now, and further copies of a channel already listed, are left
    // out of this set. They stay stored, but a move steps over them, so one step is one place on
    // screen. m_favoriteSet needs no change, since a move keeps the same keys.
    const QSet<QString> visible = keysOf(resolve(m_favorites));
    auto order = moved(m_favorites, key, steps, toTop, &visible);
    if (!order)
        return false;
    m_favorites = std::move(*order);
    writeFavorites();
    return true;
}

void PersonalLists::clearFavorites()
{
    m_favorites.clear();
    m_favoriteSet.clear();
    remove(kFavorites);
}

std::optional<QStringList> PersonalLists::moved(const QStringList &keys, const QString &key, int steps, bool toTop,
                                                const QSet<QString> *visible)
{
    const qsizetype index = keys.indexOf(key);
    if (index < 0)
        return std::nullopt;
    qsizetype target = index;
    if (toTop) {
        // The top is the very first place of the stored list, ahead of hidden keys as well; steps
        // is ignored then.
        target = 0;
    } else if (steps != 0) {
        const int direction = steps > 0 ? 1 : -1;
        for (int step = 0; step < std::abs(steps); ++step) {
            qsizetype at = target + direction;
            // Hidden keys are passed without counting as a step. For [a, b, c, d] with b hidden,
            // moving a by 1 passes b and takes c's index 2 as the target; the result is [b, c, a,
            // d]. Running off either end keeps the last visible place reached, so too many steps
            // move the key as far as it can go.
            while (at >= 0 && at < keys.size() && visible && !visible->contains(keys[at]))
                at += direction;
            if (at < 0 || at >= keys.size())
                break;
            target = at;
        }
    }
    if (target == index)
        return std::nullopt;
    QStringList result = keys;
    result.removeAt(index);
    // The target is an index of the list before the removal. Moving down, the keys in between have
    // shifted up by one, so the key lands behind the one it was aimed at; moving up, it lands in
    // front of it.
    result.insert(target, key);
    return result;
}

// Recents

void PersonalLists::markWatched(const MediaItemPtr &item)
{
    const QString key = item->key();
    // Taking out the earlier entry first keeps one entry per key and brings a replayed item to the
    // front. Only the recents change here: the watched marks are set by savePosition and
    // setWatched.
    std::erase_if(m_recents, [&key](const MediaItemPtr &recent) { return recent->key() == key; });
    m_recents.insert(m_recents.begin(), item);
    if (m_recents.size() > static_cast<std::size_t>(kMaxRecents))
        m_recents.pop_back();
    writeRecents();
}

void PersonalLists::clearRecents()
{
    m_recents.clear();
    remove(kRecents);
}

// Either a stored resume position or a place in the recents is enough. Only the item's own key is
// compared, not those of merged copies.
bool PersonalLists::isStarted(const MediaItem &item) const
{
    const QString key = item.key();
    return m_positions.contains(key)
        || std::any_of(m_recents.begin(), m_recents.end(),
                       [&key](const MediaItemPtr &recent) { return recent->key() == key; });
}

bool PersonalLists::fillRecentPasswords(const std::function<QString(const QString &)> &fill)
{
    bool changed = false;
    for (MediaItemPtr &recent : m_recents) {
        if (!recent->url)
            continue;
        const QString filled = fill(*recent->url);
        if (filled == *recent->url)
            continue;
        // The address is changed in a copy and the list then points to the new item, so the old
        // object is not altered. Nothing is written, because the stored form has the password
        // taken out anyway.
        MediaItem copy = *recent;
        copy.url = filled;
        recent = makeItem(std::move(copy));
        changed = true;
    }
    return changed;
}

// Searches

bool PersonalLists::rememberSearch(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 2)
        return false;
    // The earlier entry goes first, whatever its case: with "dune" remembered, searching for "
    // Dune " leaves only "Dune", now in front. A ninth distinct search pushes out the oldest.
    m_searches.removeIf([&trimmed](const QString &each) { return sameIgnoringCase(each, trimmed); });
    m_searches.prepend(trimmed);
    if (m_searches.size() > kMaxSearches)
        m_searches.removeLast();
    writeSearches();
    return true;
}

void PersonalLists::clearSearches()
{
    m_searches.clear();
    remove(kSearches);
}

// Positions and watched marks

void PersonalLists::putDuration(const QString &key, qint64 durationMs)
{
    const auto stored = m_durations.constFind(key);
    // An unchanged duration keeps its place and is not written again, which spares rewriting up to
    // 3000 members at each saved position. A changed one moves to the end, so the loop below drops
    // the key whose duration has gone longest without a change.
    if (stored != m_durations.constEnd() && *stored == durationMs)
        return;
    if (stored != m_durations.constEnd())
        m_durationOrder.removeOne(key);
    m_durations.insert(key, durationMs);
    m_durationOrder.append(key);
    while (m_durationOrder.size() > kMaxDurations)
        m_durations.remove(m_durationOrder.takeFirst());
    writeDurations();
}

bool PersonalLists::savePosition(const MediaItem &item, qint64 positionMs, qint64 durationMs)
{
    if (item.kind == MediaKind::live)
        return false;
    // Whole seconds count: 59 999 ms gives 59 and is refused, 60 000 ms is taken. A duration of
    // zero, as for one not yet known, ends here too.
    if (durationMs / 1000 < 60)
        return false;
    const QString key = item.key();
    // Above 97 % counts as seen to the end; exactly 97 % is still a place to resume from.
    if (positionMs * 100 > durationMs * 97) {
        m_positions.remove(key);
        if (!m_watched.contains(key)) {
            m_watched.insert(key);
            writeWatched();
        }
    } else if (positionMs / 1000 > 10) {
        m_positions.insert(key, positionMs);
    }
    putDuration(key, durationMs);
    writePositions();
    return true;
}

std::optional<qint64> PersonalLists::resumeFor(const MediaItem &item) const
{
    const auto stored = m_positions.constFind(item.key());
    if (stored == m_positions.constEnd())
        return std::nullopt;
    return *stored;
}

std::optional<double> PersonalLists::progressOf(const MediaItem &item) const
{
    const QString key = item.key();
    const auto position = m_positions.constFind(key);
    const auto duration = m_durations.constFind(key);
    // A position may lack a duration, for instance after merge, which brings positions only; there
    // is no share to give then. A duration of zero or less would spoil the division. Otherwise 30
    // 000 of 120 000 ms gives 0.25, and the clamp holds a position past the end at 1.
    if (position == m_positions.constEnd() || duration == m_durations.constEnd() || *duration <= 0)
        return std::nullopt;
    return std::clamp(static_cast<double>(*position) / static_cast<double>(*duration), 0.0, 1.0);
}

void PersonalLists::setWatched(const MediaList &items, bool watched)
{
    for (const MediaItemPtr &item : items) {
        const QString key = item->key();
        if (watched) {
            m_watched.insert(key);
            // A watched item has nothing left to resume. Taking the mark away does not bring the
            // old position back. Both lists are written once, after the loop, however many items
            // there are.
            m_positions.remove(key);
        } else {
            m_watched.remove(key);
        }
    }
    writeWatched();
    writePositions();
}

void PersonalLists::clearPositions()
{
    m_positions.clear();
    remove(kPositions);
}

bool PersonalLists::removePosition(const MediaItem &item)
{
    if (m_positions.remove(item.key()) == 0)
        return false;
    writePositions();
    return true;
}

// Collections

std::vector<PersonalLists::Collection>::iterator PersonalLists::findCollection(const QString &name)
{
    // Names are compared exactly, so callers pass a name as it is stored; only the checks for a
    // clash ignore case.
    return std::find_if(m_collections.begin(), m_collections.end(),
                        [&name](const Collection &collection) { return collection.first == name; });
}

std::vector<PersonalLists::Collection>::const_iterator PersonalLists::findCollection(const QString &name) const
{
    return std::find_if(m_collections.begin(), m_collections.end(),
                        [&name](const Collection &collection) { return collection.first == name; });
}

bool PersonalLists::createCollection(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    // With "Films" present, " films " is refused: it is trimmed first and then compared without
    // regard to case.
    if (std::any_of(m_collections.begin(), m_collections.end(),
                    [&trimmed](const Collection &each) { return sameIgnoringCase(each.first, trimmed); }))
        return false;
    m_collections.emplace_back(trimmed, QStringList());
    writeCollections();
    return true;
}

bool PersonalLists::renameCollection(const QString &oldName, const QString &newName)
{
    const QString trimmed = newName.trimmed();
    const auto found = findCollection(oldName);
    if (found == m_collections.end() || trimmed.isEmpty())
        return false;
    // Only a change of case may keep the name another collection would clash with.
    if (!sameIgnoringCase(trimmed, oldName)
        && std::any_of(m_collections.begin(), m_collections.end(),
                       [&trimmed](const Collection &each) { return sameIgnoringCase(each.first, trimmed); }))
        return false;
    // The keys are moved out before the erase, which ends the life of the old entry and of the
    // iterator. The renamed collection goes to the end of the list.
    QStringList keys = std::move(found->second);
    m_collections.erase(found);
    m_collections.emplace_back(trimmed, std::move(keys));
    writeCollections();
    return true;
}

bool PersonalLists::deleteCollection(const QString &name)
{
    const auto found = findCollection(name);
    if (found == m_collections.end())
        return false;
    m_collections.erase(found);
    writeCollections();
    return true;
}

bool PersonalLists::toggleInCollection(const QString &name, const MediaItem &item)
{
    const auto found = findCollection(name);
    if (found == m_collections.end())
        return false;
    // A channel kept through one of its merged copies goes with that copy's key, as a favourite
    // does: adding the shown key instead would list it twice.
    const QSet<QString> copies = copyKeys(item);
    // The removal doubles as the test: a count of zero means that neither the item nor a copy was
    // in the collection, so it is added.
    if (found->second.removeIf([&copies](const QString &each) { return copies.contains(each); }) == 0)
        found->second.append(item.key());
    writeCollections();
    return true;
}

MediaList PersonalLists::collectionItems(const QString &name) const
{
    return itemsOf(collectionEntries(name));
}

PersonalLists::Entries PersonalLists::collectionEntries(const QString &name) const
{
    const auto found = findCollection(name);
    return found == m_collections.end() ? Entries() : resolve(found->second);
}

bool PersonalLists::moveInCollection(const QString &name, const QString &key, int steps, bool toTop)
{
    const auto found = findCollection(name);
    if (found == m_collections.end())
        return false;
    const QSet<QString> visible = keysOf(resolve(found->second));
    auto order = moved(found->second, key, steps, toTop, &visible);
    if (!order)
        return false;
    found->second = std::move(*order);
    writeCollections();
    return true;
}

// Intro windows and deck skips

void PersonalLists::rememberIntro(const QString &seriesKey, const IntroWindow &window)
{
    m_introSkips.insert(seriesKey, window);
    writeIntroSkips();
}

void PersonalLists::skipForDeck(const MediaItem &item)
{
    // Skipping an item again replaces the time and so starts its 30 days anew.
    m_deckSkips.insert(item.key(), m_context.nowMs());
    writeDeckSkips();
}

QSet<QString> PersonalLists::deckSkippedKeys() const
{
    const qint64 since = m_context.nowMs() - kDeckSkipMs;
    QSet<QString> keys;
    // An entry exactly 30 days old still counts. Older ones are only passed over: they stay in
    // m_deckSkips and in the store until clearDeckSkips.
    for (auto it = m_deckSkips.cbegin(); it != m_deckSkips.cend(); ++it)
        if (it.value() >= since)
            keys.insert(it.key());
    return keys;
}

void PersonalLists::clearDeckSkips()
{
    m_deckSkips.clear();
    remove(kDeckSkips);
}

ContinueList PersonalLists::continueWatching() const
{
    return continueEntries(m_recents, m_positions, m_durations, m_watched);
}

// Works on the store alone and leaves the lists in memory as they are, whichever profile is named.
void PersonalLists::forgetProfile(const QString &profileId)
{
    if (!m_prefs || !m_prefs->isOpen())
        return;
    // The default profile's lists live under the bare keys (see k); its own settings do not.
    const bool isDefault = profileId == QLatin1String(kDefaultProfileId);
    for (const QString &key : {kFavorites, kPositions, kRecents, kSearches, kCollections, kDeckSkips, kChannelEdits,
                               kIntroSkips, kWatched, kDurations, kReminders})
        m_prefs->remove(isDefault ? key : key + QLatin1Char(':') + profileId);
    // The settings key carries the profile id for the default profile as well, unlike the lists
    // above.
    m_prefs->remove(QStringLiteral("profileSettings:") + profileId);
}

} // namespace brintle
