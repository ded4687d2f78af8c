#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <variant>

namespace brintle {

// The stored preferences cannot be read, or a value does not have the type its reader asks for.
class PreferencesError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A stored value keeps its type: a number written as a whole number reads back as one.
using PreferenceValue = std::variant<bool, qint64, double, QString, QStringList>;

// Key-value preferences of this installation. Reads come from memory; a write changes memory at
// once and reaches the disk shortly after, without the caller waiting for it.
class PreferencesStore
{
public:
    static constexpr const char *kKind = "preferences_store";
    virtual ~PreferencesStore() = default;

    // Reads the stored preferences the first time; later calls do nothing. Throws PreferencesError
    // when they cannot be read; the store then stays closed and writes nothing.
    virtual void open() = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;
    // Reads the stored preferences again after another writer changed them.
    virtual void reload() = 0;

    [[nodiscard]] virtual std::optional<PreferenceValue> value(const QString &key) const = 0;
    // False when the store is not open or the value cannot be stored (a double that is not finite).
    virtual bool setValue(const QString &key, const PreferenceValue &value) = 0;
    virtual void remove(const QString &key) = 0;
    [[nodiscard]] virtual QStringList keys() const = 0;
    // Writes pending changes now, for a caller about to end the process. False when they could
    // not be written.
    virtual bool flush() = 0;

    [[nodiscard]] bool contains(const QString &key) const { return value(key).has_value(); }

    // Typed readers: absent when nothing is stored; PreferencesError when the stored value has
    // another type. A whole number is accepted where a double is asked for.
    [[nodiscard]] std::optional<bool> getBool(const QString &key) const { return typed<bool>(key, "a boolean"); }
    [[nodiscard]] std::optional<qint64> getInt(const QString &key) const
    {
        return typed<qint64>(key, "a whole number");
    }
    [[nodiscard]] std::optional<QString> getString(const QString &key) const { return typed<QString>(key, "a text"); }
    [[nodiscard]] std::optional<QStringList> getStringList(const QString &key) const
    {
        return typed<QStringList>(key, "a list of texts");
    }
    [[nodiscard]] std::optional<double> getDouble(const QString &key) const
    {
        const auto stored = value(key);
        if (stored && std::holds_alternative<qint64>(*stored))
            return static_cast<double>(std::get<qint64>(*stored));
        return typed<double>(key, "a number");
    }

    bool setBool(const QString &key, bool v) { return setValue(key, v); }
    bool setInt(const QString &key, qint64 v) { return setValue(key, v); }
    bool setDouble(const QString &key, double v) { return setValue(key, v); }
    bool setString(const QString &key, const QString &v) { return setValue(key, v); }
    bool setStringList(const QString &key, const QStringList &v) { return setValue(key, v); }

private:
    template<typename T>
    std::optional<T> typed(const QString &key, const char *what) const
    {
        const auto stored = value(key);
        if (!stored)
            return std::nullopt;
        if (const T *v = std::get_if<T>(&*stored))
            return *v;
        throw PreferencesError("The saved preference \"" + key.toStdString() + "\" is not " + what);
    }
};

} // namespace brintle
