/*
 * Keeps typed preferences in a map in memory and mirrors the whole map to one JSON file. open()
 * has to succeed first: until then setValue() refuses and remove() does nothing. A change marks
 * the map dirty and starts a zero-length timer whose flush() writes the document anew, and the
 * destructor flushes whatever the timer did not get to. Reading goes through readFile(), which
 * fills a map of its own and throws rather than return part of a file, so a damaged file never
 * replaces the values already held.
 */
#include "json_preferences_store.h"

#include "engine/plugin_registry.h"
#include "engine/ui_engine.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcPrefs, "brintle.prefs")

namespace brintle {

namespace {

using Doc = nlohmann::ordered_json;

std::string utf8Of(const QString &text)
{
    return text.toStdString();
}

QString textOf(const std::string &text)
{
    return QString::fromStdString(text);
}

// Answers the value of one member, or nothing when the member is of a kind the store never writes.
std::optional<PreferenceValue> fromDoc(const Doc &member)
{
    switch (member.type()) {
    case Doc::value_t::boolean:
        return PreferenceValue(member.get<bool>());
    case Doc::value_t::number_integer:
        return PreferenceValue(static_cast<qint64>(member.get<std::int64_t>()));
    // The parser gives whole numbers without a minus sign this unsigned type, so 5 arrives here
    // and -5 in the case above. 9223372036854775807 still fits a qint64; one more is refused
    // instead of wrapping to a negative number.
    case Doc::value_t::number_unsigned: {
        const auto v = member.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return PreferenceValue(static_cast<qint64>(v));
    }
    case Doc::value_t::number_float:
        return PreferenceValue(member.get<double>());
    case Doc::value_t::string:
        return PreferenceValue(textOf(member.get_ref<const std::string &>()));
    case Doc::value_t::array: {
        QStringList list;
        for (const Doc &element : member) {
            // One element that is not text rejects the whole list, so a list never comes back
            // shorter than it was saved.
            if (!element.is_string())
                return std::nullopt;
            list.append(textOf(element.get_ref<const std::string &>()));
        }
        return PreferenceValue(list);
    }
    default:
        return std::nullopt;
    }
}

Doc toDoc(const PreferenceValue &value)
{
    return std::visit(
        [](const auto &v) -> Doc {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                return utf8Of(v);
            } else if constexpr (std::is_same_v<T, QStringList>) {
                Doc list = Doc::array();
                for (const QString &s : v)
                    list.push_back(utf8Of(s));
                return list;
            } else {
                // Booleans, whole numbers and doubles convert directly. A double of 2.0 is written
                // as "2.0", not "2", so fromDoc() sees a float again after a restart.
                return v;
            }
        },
        value);
}

// Moves an unreadable file out of the way under a name that no earlier bad file has, so the
// user's data is kept for inspection and never overwritten.
QString setAside(const QString &path)
{
    // The stamp is only exact to the second, so a second bad file within that second gets "-2"
    // after it, the next "-3".
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".bad-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".bad-") + stamp + QLatin1Char('-') + QString::number(n);
    // An empty result tells readFile() that the rename failed and the file is still at its old
    // path.
    return QFile::rename(path, target) ? target : QString();
}

} // namespace

JsonPreferencesStore::JsonPreferencesStore(QString filePath, QObject *parent)
    : QObject(parent), m_path(std::move(filePath))
{
    // The path is settled here for good, but the file is not touched before open().
    if (m_path.isEmpty())
        m_path =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.json");
    m_writeTimer.setSingleShot(true);
    // An interval of 0 fires once control returns to the event loop, so ten setValue() calls in a
    // row cause one write.
    m_writeTimer.setInterval(0);
    connect(&m_writeTimer, &QTimer::timeout, this, [this] { flush(); });
}

JsonPreferencesStore::~JsonPreferencesStore()
{
    // Nothing may leave a destructor; building the document fails only when memory runs out.
    try {
        flush();
    } catch (const std::exception &error) {
        qCWarning(lcPrefs) << "preferences not written:" << error.what();
    }
}

void JsonPreferencesStore::open()
{
    if (m_open)
        return;
    // If this throws, m_open stays false and the store keeps refusing writes. When the bad file
    // was set aside, a second open() finds no file and starts empty.
    m_values = readFile();
    m_open = true;
}

void JsonPreferencesStore::reload()
{
    if (!m_open)
        return;
    // Our own pending writes go out first so that reading back does not lose them.
    flush();
    m_values = readFile();
}

QMap<QString, PreferenceValue> JsonPreferencesStore::readFile() const
{
    QFile file(m_path);
    // No file is the normal state of a first start and gives an empty map, not an error.
    if (!file.exists())
        return {};
    // A file that cannot be opened may be perfectly good, so it is reported but not set aside.
    if (!file.open(QIODevice::ReadOnly))
        throw PreferencesError("The preferences file " + utf8Of(m_path)
                               + " cannot be opened: " + utf8Of(file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();

    QMap<QString, PreferenceValue> values;
    std::string fault;
    try {
        const Doc doc = Doc::parse(bytes.constBegin(), bytes.constEnd());
        if (!doc.is_object())
            fault = "it does not hold a JSON object";
        // The loop ends at the first fault. It also never starts for a document such as [1, 2],
        // whose elements have no keys to ask for.
        for (auto it = doc.begin(); fault.empty() && it != doc.end(); ++it) {
            auto v = fromDoc(it.value());
            if (!v)
                fault = "the value of \"" + it.key() + "\" is of no stored kind";
            else
                values[textOf(it.key())] = std::move(*v);
        }
    } catch (const nlohmann::json::exception &) {
        fault = "it is not valid JSON";
    }
    if (fault.empty())
        return values;

    const QString kept = setAside(m_path);
    qCWarning(lcPrefs) << "unreadable preferences file set aside as" << kept;
    throw PreferencesError(
        "The saved preferences could not be read (" + fault + "). "
        + (kept.isEmpty() ? "The file was left in place: " + utf8Of(m_path) : "The file was kept as " + utf8Of(kept))
        + ".");
}

std::optional<PreferenceValue> JsonPreferencesStore::value(const QString &key) const
{
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

bool JsonPreferencesStore::setValue(const QString &key, const PreferenceValue &value)
{
    if (!m_open)
        return false;
    // JSON has no notation for infinity or NaN: they would be written as null, which fromDoc()
    // refuses, and the next start would reject the whole file.
    if (const double *d = std::get_if<double>(&value); d && !std::isfinite(*d))
        return false;
    auto it = m_values.find(key);
    // Equality covers the type as well as the value, so replacing the whole number 1 with the
    // double 1.0 counts as a change and is written.
    if (it != m_values.end() && *it == value)
        return true;
    m_values.insert(key, value);
    scheduleWrite();
    return true;
}

void JsonPreferencesStore::remove(const QString &key)
{
    if (m_open && m_values.remove(key) > 0)
        scheduleWrite();
}

void JsonPreferencesStore::scheduleWrite()
{
    m_dirty = true;
    m_writeTimer.start();
}

bool JsonPreferencesStore::flush()
{
    // A direct call to flush() takes over the write the timer was waiting to make.
    m_writeTimer.stop();
    if (!m_dirty)
        return true;
    Doc doc = Doc::object();
    // QMap iterates in key order and the ordered document keeps that order, so equal preferences
    // always give the same text.
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
        doc[utf8Of(it.key())] = toDoc(it.value());
    // Text that is not valid UTF-8 gets replacement characters; the default handler would throw
    // and stop every preference from being saved.
    const std::string text = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);

    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // The bytes go to a temporary file that takes the place of the old one only in commit(). If
    // any step before that fails, the previous preferences stay as they were.
    QSaveFile file(m_path);
    // Set on the temporary file before anything is written: the document holds keys and tokens.
    const bool ok = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size())
        && file.commit();
    if (!ok) {
        qCWarning(lcPrefs) << "preferences not written:" << file.errorString();
        return false;
    }
    // Cleared only after a successful commit, so after a failure the next change or flush() writes
    // everything again.
    m_dirty = false;
    return true;
}

void registerPreferencesStore(PluginRegistrar *registrar)
{
    registrar->provide<PreferencesStore>(std::make_shared<JsonPreferencesStore>());
}

} // namespace brintle
