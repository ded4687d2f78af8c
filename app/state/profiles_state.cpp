/*
 * Keeps the profiles, the current one, and a PIN held as a salted digest with its wrong-try count
 * and lock-out. `init` opens the preferences and loads all of this; later changes are made in
 * memory, saved if the store is open, and then announced with `changed`. The list is never empty:
 * it starts with the default profile, empty stored lists are ignored and the last profile cannot
 * be removed. The methods that switch profiles or open the settings do not ask for the PIN
 * themselves; callers use `needsPinToEnter`, `settingsLocked` and `checkPin` first.
 */
#include "state/profiles_state.h"

#include <nlohmann/json.hpp>

#include "engine/plugins/preferences_store.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <algorithm>

Q_LOGGING_CATEGORY(lcProfiles, "brintle.profiles")

namespace brintle {

namespace {

constexpr auto kProfilesKey = "profiles";
constexpr auto kCurrentKey = "profileCurrent";
constexpr auto kPinHashKey = "pinHash";
constexpr auto kPinSaltKey = "pinSalt";
// The wrong-try count and the lock-out survive a restart, so restarting does not buy more tries.
constexpr auto kWrongTriesKey = "pinWrongTries";
constexpr auto kLockedUntilKey = "pinLockedUntil";

Profile defaultProfile()
{
    return Profile{QString::fromLatin1(kDefaultProfileId), QStringLiteral("Main"), false, false, false};
}

// The unit of the stored deadline; `init` reads the number back as milliseconds.
qint64 msSinceEpoch(std::chrono::system_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

} // namespace

ProfilesState::ProfilesState(std::shared_ptr<PreferencesStore> prefs, Clock clock, QObject *parent)
    : QObject(parent),
      m_prefs(std::move(prefs)),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      m_profiles{defaultProfile()},
      m_currentId(QString::fromLatin1(kDefaultProfileId))
{}

void ProfilesState::init()
{
    m_prefs->open();
    // The list comes first, because the stored current id is accepted only if a profile in it has
    // that id.
    if (auto stored = readProfiles(); stored && !stored->empty())
        m_profiles = std::move(*stored);
    std::optional<QString> storedCurrent;
    try {
        storedCurrent = m_prefs->getString(kCurrentKey);
    } catch (const PreferencesError &) {
        qCWarning(lcProfiles) << "stored current profile is not a text; ignored";
    }
    if (storedCurrent
        && std::any_of(m_profiles.begin(), m_profiles.end(), [&](const Profile &p) { return p.id == *storedCurrent; }))
        m_currentId = *storedCurrent;
    readPin();

    const auto tries = m_prefs->getInt(kWrongTriesKey);
    // A count at the limit would already have become a lock-out, so a larger stored number is cut
    // to kMaxWrongTries - 1, and the next wrong PIN locks.
    m_wrongTries = tries ? static_cast<int>(std::clamp<qint64>(*tries, 0, kMaxWrongTries - 1)) : 0;
    if (const auto until = m_prefs->getInt(kLockedUntilKey)) {
        // A deadline further away than one lock-out was written under a clock since set back.
        const TimePoint stored{std::chrono::milliseconds(*until)};
        m_lockedUntil = std::min(stored, now() + kLockOut);
    }
}

// Takes over profiles and PIN after the store was changed elsewhere. The current profile stays the
// one in memory, not the stored one, and the lock-out is not read again.
void ProfilesState::reload()
{
    if (!m_prefs->isOpen())
        return;
    // A missing, unreadable or empty list leaves the profiles in memory as they are.
    auto stored = readProfiles();
    if (!stored)
        stored.emplace();
    if (!stored->empty())
        m_profiles = std::move(*stored);
    // The current profile may be gone from the new list; the first one takes its place.
    if (std::none_of(m_profiles.begin(), m_profiles.end(), [&](const Profile &p) { return p.id == m_currentId; }))
        m_currentId = m_profiles.front().id;
    readPin();
    Q_EMIT changed();
}

// None means nothing stored or not readable, and one bad element refuses the whole list. An empty
// list is returned as such, and both callers ignore it.
std::optional<std::vector<Profile>> ProfilesState::readProfiles() const
{
    try {
        const auto text = m_prefs->getString(kProfilesKey);
        if (!text)
            return std::nullopt;
        const Json list = Json::parse(utf8(*text));
        if (!list.is_array())
            throw RecordError("the profiles are not a list");
        std::vector<Profile> profiles;
        for (const Json &element : list)
            profiles.push_back(Profile::fromJson(element));
        return profiles;
    } catch (const std::exception &e) {
        qCWarning(lcProfiles) << "stored profiles unreadable, keeping the ones in memory:" << e.what();
        return std::nullopt;
    }
}

void ProfilesState::readPin()
{
    m_pinHash = m_prefs->getString(kPinHashKey);
    m_pinSalt = m_prefs->getString(kPinSaltKey);
    // A digest is only usable with its salt.
    if (!m_pinHash || !m_pinSalt) {
        m_pinHash.reset();
        m_pinSalt.reset();
    }
}

// Writes everything but the lock-out, which `saveLockOut` keeps apart so that a wrong try does not
// rewrite the profiles. Digest and salt are written or removed together, since `readPin` accepts
// them only as a pair.
void ProfilesState::save()
{
    if (!m_prefs->isOpen())
        return;
    Json list = Json::array();
    for (const Profile &profile : m_profiles)
        list.push_back(profile.toJson());
    m_prefs->setString(kProfilesKey, qstr(list.dump()));
    m_prefs->setString(kCurrentKey, m_currentId);
    if (m_pinHash && m_pinSalt) {
        m_prefs->setString(kPinHashKey, *m_pinHash);
        m_prefs->setString(kPinSaltKey, *m_pinSalt);
    } else {
        m_prefs->remove(kPinHashKey);
        m_prefs->remove(kPinSaltKey);
    }
}

void ProfilesState::saveLockOut()
{
    if (!m_prefs->isOpen())
        return;
    // Zero is stored as no entry, which `init` reads as zero again.
    if (m_wrongTries > 0)
        m_prefs->setInt(kWrongTriesKey, m_wrongTries);
    else
        m_prefs->remove(kWrongTriesKey);
    if (m_lockedUntil)
        m_prefs->setInt(kLockedUntilKey, msSinceEpoch(*m_lockedUntil));
    else
        m_prefs->remove(kLockedUntilKey);
}

Profile ProfilesState::current() const
{
    for (const Profile &profile : m_profiles)
        if (profile.id == m_currentId)
            return profile;
    // Reached when no profile has the current id, as after an `init` whose list lacks both the
    // stored id and the default one.
    return m_profiles.front();
}

bool ProfilesState::settingsLocked() const
{
    // Applies only to a kids profile with a PIN set. The unlocked time is not stored, so a restart
    // ends it, and at the exact deadline the settings are locked again.
    return hasPin() && current().kids && (!m_settingsUnlockedUntil || *m_settingsUnlockedUntil <= now());
}

int ProfilesState::lockedSeconds() const
{
    if (!m_lockedUntil)
        return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*m_lockedUntil - now()).count();
    // Integer division truncates toward zero, so the answer stays 1 for a second after the deadline.
    const qint64 seconds = left / 1000 + 1;
    return seconds > 0 ? static_cast<int>(seconds) : 0;
}

// Decides by where one comes from as well: a locked profile asks from anywhere, an unlocked one
// only when leaving a kids profile for one that is not. Moving between two unlocked kids profiles
// is free.
bool ProfilesState::needsPinToEnter(const Profile &profile) const
{
    if (!hasPin() || profile.id == m_currentId)
        return false;
    if (profile.locked)
        return true;
    if (current().kids)
        return !profile.kids;
    return false;
}

PinResult ProfilesState::checkPin(const QString &pin)
{
    if (!hasPin())
        return PinResult::ok;
    // During a lock-out even the right PIN is refused, and the try is not counted.
    if (lockedSeconds() >= 1)
        return PinResult::lockedOut;
    if (hashPin(pin, *m_pinSalt) == *m_pinHash) {
        // Remembers whether there is anything to clear, so a right PIN without earlier wrong tries
        // writes nothing.
        const bool hadState = m_wrongTries != 0 || m_lockedUntil;
        m_wrongTries = 0;
        m_lockedUntil.reset();
        if (hadState)
            saveLockOut();
        return PinResult::ok;
    }
    ++m_wrongTries;
    // Each wrong try is stored at once, before the answer is given.
    if (m_wrongTries < kMaxWrongTries) {
        saveLockOut();
        return PinResult::wrong;
    }
    // The lock-out replaces the count, so a full set of tries is open once it has passed.
    m_wrongTries = 0;
    m_lockedUntil = now() + kLockOut;
    saveLockOut();
    Q_EMIT changed();
    return PinResult::lockedOut;
}

// Salt "ab" and PIN "1234" are hashed as "ab:1234". The salt goes in as its stored text, not as
// decoded bytes; another form or separator would make the stored digests stop matching.
QString ProfilesState::hashPin(const QString &pin, const QString &salt)
{
    const QByteArray text = (salt + QLatin1Char(':') + pin).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// Twelve random bytes make 16 Base64 characters. Each call draws a new salt, so setting the same
// PIN again gives another digest. Old wrong tries and a running lock-out belong to the former PIN
// and are dropped.
void ProfilesState::setPin(const QString &pin)
{
    QByteArray bytes;
    for (int i = 0; i < 12; ++i)
        bytes.append(static_cast<char>(QRandomGenerator::system()->bounded(256)));
    m_pinSalt = QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    m_pinHash = hashPin(pin, *m_pinSalt);
    m_wrongTries = 0;
    m_lockedUntil.reset();
    save();
    saveLockOut();
    Q_EMIT changed();
}

void ProfilesState::clearPin()
{
    m_pinHash.reset();
    m_pinSalt.reset();
    // Without a PIN the locks have no effect, and leaving them would bring them back with the next
    // PIN.
    for (Profile &profile : m_profiles)
        if (profile.locked)
            profile = profile.copyWith(std::nullopt, std::nullopt, false);
    m_settingsUnlockedUntil.reset();
    save();
    Q_EMIT changed();
}

void ProfilesState::openSettings()
{
    m_settingsUnlockedUntil = now() + kSettingsUnlock;
    Q_EMIT changed();
}

void ProfilesState::select(const QString &id)
{
    if (std::none_of(m_profiles.begin(), m_profiles.end(), [&](const Profile &p) { return p.id == id; }))
        return;
    m_currentId = id;
    m_picked = true;
    // An unlock does not outlive the switch: returning to a kids profile finds its settings locked
    // again.
    m_settingsUnlockedUntil.reset();
    save();
    Q_EMIT changed();
}

Profile ProfilesState::add(const QString &name, bool kids)
{
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now().time_since_epoch()).count();
    auto taken = [this](const QString &id) {
        return std::any_of(m_profiles.begin(), m_profiles.end(), [&](const Profile &p) { return p.id == id; });
    };
    // Two profiles added within the clock's resolution would otherwise share an id.
    QString id = QLatin1Char('p') + QString::number(micros, 36);
    while (taken(id))
        id = QLatin1Char('p') + QString::number(++micros, 36);

    Profile profile;
    profile.id = id;
    profile.name = name.trimmed();
    // A blank name is numbered by the list's size: with two profiles the new one is "Profile 3".
    // The new profile is not selected.
    if (profile.name.isEmpty())
        profile.name = QStringLiteral("Profile ") + QString::number(m_profiles.size() + 1);
    profile.kids = kids;
    std::vector<Profile> next = m_profiles;
    next.push_back(profile);
    m_profiles = std::move(next);
    save();
    Q_EMIT changed();
    return profile;
}

bool ProfilesState::remove(const QString &id)
{
    if (m_profiles.size() < 2)
        return false;
    std::vector<Profile> next;
    for (const Profile &profile : m_profiles)
        if (profile.id != id)
            next.push_back(profile);
    // Reached when every entry has this id, which a stored list with repeated ids can bring about.
    // An unknown id removes nothing but still saves and returns true.
    if (next.empty())
        return false;
    m_profiles = std::move(next);
    if (m_currentId == id)
        m_currentId = m_profiles.front().id;
    save();
    Q_EMIT changed();
    return true;
}

// Replaces by id; an unknown id leaves the list as it was, though it is still saved and announced.
void ProfilesState::update(const Profile &profile)
{
    std::vector<Profile> next = m_profiles;
    for (Profile &existing : next)
        if (existing.id == profile.id)
            existing = profile;
    m_profiles = std::move(next);
    save();
    Q_EMIT changed();
}

} // namespace brintle
