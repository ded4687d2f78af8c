#include "l10n/l10n.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QHash>
#include <QJSEngine>
#include <QJSValueIterator>
#include <QLoggingCategory>

#include <array>
#include <atomic>

Q_LOGGING_CATEGORY(lcL10n, "brintle.l10n")

namespace brintle {

namespace {

constexpr int kEnglish = 0;

struct Table {
    QList<TranslationRow> rows;
    QHash<QString, QString> byKey;

    void add(const QString &key, const QString &text)
    {
        rows.append({key, text});
        byKey.insert(key, text);
    }
};

// Indexed like AppLanguage::all(); English has no table.
using Tables = std::array<Table, 4>;

std::atomic<int> g_current{kEnglish};
std::atomic<int> g_revision{0};
std::optional<QLocale> g_systemOverride;

int indexOf(const QString &code)
{
    const auto &languages = AppLanguage::all();
    for (int i = 0; i < languages.size(); ++i) {
        if (languages[i].code == code)
            return i;
    }
    return -1;
}

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<nlohmann::ordered_json> readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcL10n) << "Translation table missing:" << path;
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    try {
        return nlohmann::ordered_json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception &e) {
        qCWarning(lcL10n) << "Translation table unreadable:" << path << e.what();
        return std::nullopt;
    }
}

// The tables are resources compiled into the library: one file per language, and one list
// of the project's own sentences that carries all three translations of each.
Tables loadTables()
{
    Tables tables;
    const auto &languages = AppLanguage::all();
    for (int i = 1; i < languages.size(); ++i) {
        const auto json = readJson(QStringLiteral(":/brintle/l10n/%1.json").arg(languages[i].code));
        if (!json || !json->is_object())
            continue;
        for (const auto &[key, text] : json->items()) {
            if (text.is_string())
                tables[i].add(fromUtf8(key), fromUtf8(text.get<std::string>()));
        }
    }
    const auto added = readJson(QStringLiteral(":/brintle/l10n/added.json"));
    if (added && added->is_array()) {
        for (const auto &entry : *added) {
            if (!entry.is_object() || !entry.contains("en") || !entry["en"].is_string())
                continue;
            const QString key = fromUtf8(entry["en"].get<std::string>());
            for (int i = 1; i < languages.size(); ++i) {
                const auto found = entry.find(languages[i].code.toStdString());
                if (found != entry.end() && found->is_string())
                    tables[i].add(key, fromUtf8(found->get<std::string>()));
            }
        }
    }
    return tables;
}

const Tables &tables()
{
    static const Tables loaded = loadTables();
    return loaded;
}

} // namespace

const QList<AppLanguage> &AppLanguage::all()
{
    static const QList<AppLanguage> languages = {
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("pt"), QStringLiteral("Português")},
    };
    return languages;
}

QString AppLanguage::resolve(const QString &setting)
{
    const QString code = setting == QLatin1String("system") ? systemCode() : setting;
    return indexOf(code) >= 0 ? code : QStringLiteral("en");
}

QString AppLanguage::systemCode()
{
    const QLocale system = g_systemOverride.value_or(QLocale::system());
    // The first preferred interface language is what the user asked for; the formats
    // locale may be another one.
    const QStringList preferred = system.uiLanguages();
    const QLocale locale = preferred.isEmpty() ? system : QLocale(preferred.first());
    return QLocale::languageToCode(locale.language());
}

void AppLanguage::overrideSystemLocale(std::optional<QLocale> locale)
{
    g_systemOverride = std::move(locale);
}

QString tr(const QString &text)
{
    const int current = g_current.load(std::memory_order_relaxed);
    if (current == kEnglish)
        return text;
    return tables()[size_t(current)].byKey.value(text, text);
}

QString trf(const QString &text, const TrValues &values)
{
    QString result = tr(text);
    for (const auto &[name, value] : values)
        result.replace(QLatin1Char('{') + name + QLatin1Char('}'), value.toString());
    return result;
}

const QList<TranslationRow> &translationRows(const QString &code)
{
    static const QList<TranslationRow> none;
    const int index = indexOf(code);
    return index > kEnglish ? tables()[size_t(index)].rows : none;
}

L10n *L10n::instance()
{
    static L10n self;
    return &self;
}

L10n *L10n::create(QQmlEngine *, QJSEngine *)
{
    L10n *self = instance();
    QJSEngine::setObjectOwnership(self, QJSEngine::CppOwnership);
    return self;
}

bool L10n::use(const QString &setting)
{
    const int index = indexOf(AppLanguage::resolve(setting));
    if (index == g_current.load())
        return false;
    g_current.store(index);
    g_revision.fetch_add(1);
    Q_EMIT instance()->changed();
    return true;
}

QString L10n::language()
{
    return AppLanguage::all()[g_current.load()].code;
}

QLocale L10n::locale()
{
    return QLocale(language());
}

int L10n::revision()
{
    return g_revision.load();
}

QString L10n::tr(const QString &text) const
{
    return brintle::tr(text);
}

QString L10n::trf(const QString &text, const QJSValue &values) const
{
    TrValues ordered;
    QJSValueIterator it(values);
    while (it.hasNext()) {
        it.next();
        ordered.append({it.name(), it.value().toString()});
    }
    return brintle::trf(text, ordered);
}

} // namespace brintle
