/*
 * Translates interface texts by using the English text as the key into per-language tables read
 * from JSON resources. The tables load once, at the first lookup that needs them, and stay
 * unchanged after that; the language in use is an atomic index into AppLanguage::all(). L10n::use
 * stores a new index, raises the revision and emits changed, on which the engines that follow the
 * language retranslate. Their qsTr calls then come back through TableTranslator to the same
 * tables.
 */
#include "l10n/l10n.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJSEngine>
#include <QJSValueIterator>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QTranslator>

#include <array>
#include <atomic>

Q_LOGGING_CATEGORY(lcL10n, "brintle.l10n")

namespace brintle {

namespace {

// Must stay the position of "en" in AppLanguage::all(): lookups return the text untouched for this
// index, and loadTables starts at 1.
constexpr int kEnglish = 0;

// A key added twice leaves two rows but one hash entry, which holds the later text.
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

// Matches the code exactly, so "ES" gives -1 and resolve turns that into "en".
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

// ordered_json keeps the keys in file order, which translationRows passes on; plain json would
// sort them.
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
    // Tables has a fixed number of slots and the index below is not checked, so a language added
    // to AppLanguage::all() needs a larger array.
    Tables tables;
    const auto &languages = AppLanguage::all();
    for (int i = 1; i < languages.size(); ++i) {
        const auto json = readJson(QStringLiteral(":/brintle/l10n/%1.json").arg(languages[i].code));
        // A missing or malformed file costs that language just its own entries; the added
        // sentences still load, and other texts stay English.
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
            // An entry with only "en" and "es" adds a Spanish row and nothing for the other
            // languages.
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
    // C++ initialises a local static once even when several threads arrive together, so tr needs
    // no lock of its own.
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
    // On a French system "system" becomes "fr", which is not in the list, so the result is "en".
    const QString code = setting == QLatin1String("system") ? systemCode() : setting;
    return indexOf(code) >= 0 ? code : QStringLiteral("en");
}

QString AppLanguage::systemCode()
{
    const QLocale system = g_systemOverride.value_or(QLocale::system());
    // The first preferred interface language is what the user asked for; the formats
    // locale may be another one.
    const QStringList preferred = system.uiLanguages();
    // Only the language part is kept: a first preference of "pt-BR" gives "pt".
    const QLocale locale = preferred.isEmpty() ? system : QLocale(preferred.first());
    return QLocale::languageToCode(locale.language());
}

void AppLanguage::overrideSystemLocale(std::optional<QLocale> locale)
{
    g_systemOverride = std::move(locale);
}

QString tr(const QString &text)
{
    // Relaxed order is enough, since the index publishes no other data; the tables are guarded by
    // their own static.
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
    // Lets the function return a reference that stays valid when there is no table. The test below
    // covers both -1 and English.
    static const QList<TranslationRow> none;
    const int index = indexOf(code);
    return index > kEnglish ? tables()[size_t(index)].rows : none;
}

namespace {

// Answers QML's qsTr (whatever the file it is written in) from the table of the language in
// use; a text the table does not know goes on to Qt's own translations, then stays English.
class TableTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;

    // No translation file is loaded into this object, so the base class would call it empty, and
    // Qt would then not announce its installation as a language change.
    [[nodiscard]] bool isEmpty() const override { return false; }
    [[nodiscard]] QString translate(const char * /*context*/, const char *sourceText,
                                    const char * /*disambiguation*/ = nullptr, int /*n*/ = -1) const override
    {
        if (!sourceText || g_current.load(std::memory_order_relaxed) == kEnglish)
            return {};
        const QString text = QString::fromUtf8(sourceText);
        const QString translated = brintle::tr(text);
        // A null string tells Qt to ask the next translator. A translation spelled like its source
        // looks the same as a missing one here and also passes on, ending as the same text.
        return translated == text ? QString() : translated;
    }
};

// Once per process, on the first choice of a language: from then on the table answers.
void installTable()
{
    static TableTranslator *table = [] {
        auto *translator = new TableTranslator(QCoreApplication::instance());
        QCoreApplication::installTranslator(translator);
        return translator;
    }();
    (void)table;
}

} // namespace

L10n *L10n::instance()
{
    static L10n self;
    return &self;
}

L10n *L10n::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    L10n *self = instance();
    // The instance is a static object, so the QML engine must not garbage-collect it.
    QJSEngine::setObjectOwnership(self, QJSEngine::CppOwnership);
    if (qmlEngine)
        followLanguage(*qmlEngine);
    return self;
}

bool L10n::use(const QString &setting)
{
    if (QCoreApplication::instance())
        installTable();
    const int index = indexOf(AppLanguage::resolve(setting));
    if (index == g_current.load())
        return false;
    // Index and revision are stored before the signal, so whoever reads them in a slot gets the
    // new language.
    g_current.store(index);
    g_revision.fetch_add(1);
    Q_EMIT instance()->changed();
    return true;
}

void followLanguage(QQmlEngine &engine)
{
    static const char *const kFollows = "brintleFollowsLanguage";
    if (QCoreApplication::instance())
        installTable();
    // The mark on the engine prevents a second connection, which would retranslate twice per
    // change.
    if (engine.property(kFollows).toBool())
        return;
    engine.setProperty(kFollows, true);
    QObject::connect(L10n::instance(), &L10n::changed, &engine, &QQmlEngine::retranslate);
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

namespace {

TrValues orderedValues(const QJSValue &values)
{
    TrValues ordered;
    QJSValueIterator it(values);
    while (it.hasNext()) {
        it.next();
        // Values become text by JavaScript's rules: {n: 3} turns "Next episode in {n}" into "Next
        // episode in 3".
        ordered.append({it.name(), it.value().toString()});
    }
    return ordered;
}

} // namespace

QString L10n::trf(const QString &text, const QJSValue &values) const
{
    return brintle::trf(text, orderedValues(values));
}

QString L10n::fill(const QString &text, const QJSValue &values) const
{
    // No lookup here: the text is already translated and would not serve as a key.
    QString result = text;
    for (const auto &[name, value] : orderedValues(values))
        result.replace(QLatin1Char('{') + name + QLatin1Char('}'), value.toString());
    return result;
}

} // namespace brintle
