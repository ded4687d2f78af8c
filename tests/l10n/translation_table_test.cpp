// Checks the three compiled-in translation maps against the key list kept beside them.
#include "l10n/added_texts.h"
#include "l10n/l10n.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>
#include <ostream>

using namespace brintle;

namespace {

// The test of unchanged rows compares its tally with the number 3, the length of this list, so a
// new language has to be added in both places.
const QStringList kTranslated = {"es", "it", "pt"};

// Reads from the source tree, not from the compiled-in maps, so the two can be compared. A file
// that cannot be opened or parsed throws, which gtest reports as a failure of the running test.
nlohmann::ordered_json readSourceJson(const char *relative)
{
    QFile file(QStringLiteral(BRINTLE_SOURCE_DIR "/app/l10n/") + QLatin1String(relative));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("cannot open ") + relative);
    const QByteArray bytes = file.readAll();
    return nlohmann::ordered_json::parse(bytes.begin(), bytes.end());
}

QString qs(const nlohmann::ordered_json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

QStringList tableKeys()
{
    QStringList keys;
    for (const auto &key : readSourceJson("keys.json"))
        keys << qs(key);
    return keys;
}

// The English sentence of each entry serves as its key. An entry without "en" throws instead of
// being passed over.
QStringList addedKeys()
{
    QStringList keys;
    for (const auto &entry : readSourceJson("added.json"))
        keys << qs(entry.at("en"));
    return keys;
}

// Sorted, because a translation may put its placeholders in another order than the key. Repeats
// are kept, so using {item} twice where the key has it once is a difference.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\{[A-Za-z]+\\}"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

QString leadingBlanks(const QString &text)
{
    qsizetype n = 0;
    while (n < text.size() && text[n].isSpace())
        ++n;
    return text.left(n);
}

// Counts from the end: "Enter the PIN  " gives two blanks. A text of blanks alone is returned
// whole, as the size check stops the loop.
QString trailingBlanks(const QString &text)
{
    qsizetype n = 0;
    while (n < text.size() && text[text.size() - 1 - n].isSpace())
        ++n;
    return text.right(n);
}

// Counts of the characters a translation has to carry over from its key.
std::map<QChar, qsizetype> typography(const QString &text)
{
    static const QString marks = QStringLiteral("·…×↑↓▲▼◀–\n");
    std::map<QChar, qsizetype> counts;
    // Each mark gets an entry even at zero, so two maps have the same keys and differ only when a
    // count does.
    for (const QChar c : marks)
        counts[c] = text.count(c);
    return counts;
}

class TranslationTableTest : public ::testing::Test
{
protected:
    // Runs even when an ASSERT leaves a test early, so a language chosen there does not reach the
    // next test.
    void TearDown() override { (void)L10n::use(QStringLiteral("en")); }
};

TEST_F(TranslationTableTest, EveryMapHasTheKeysInTableOrderThenTheAddedSentences)
{
    const QStringList keys = tableKeys();
    // The size is pinned: adding or removing a key in keys.json means changing this number too.
    ASSERT_EQ(keys.size(), 932);
    // A set drops repeats, so it is smaller than the list as soon as one key occurs twice.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << "a key is listed twice";
    const QStringList added = addedKeys();
    ASSERT_FALSE(added.isEmpty());
    for (const auto &sentence : added)
        EXPECT_FALSE(keys.contains(sentence)) << "added sentence is already a key: " << sentence.toStdString();

    const QStringList expected = keys + added;
    for (const auto &code : kTranslated) {
        const auto &rows = translationRows(code);
        EXPECT_EQ(rows.size(), expected.size()) << code.toStdString();
        // Stops at the shorter list, so a map with missing rows is not read past its end; the size
        // check above has already reported the difference.
        for (qsizetype i = 0; i < std::min(rows.size(), expected.size()); ++i) {
            if (rows[i].key != expected[i]) {
                ADD_FAILURE() << code.toStdString() << " row " << i << " is \"" << rows[i].key.toStdString()
                              << "\", expected \"" << expected[i].toStdString() << '"';
                // One missing row shifts all that follow, so only the first mismatch of a language
                // is reported.
                break;
            }
        }
    }
}

TEST_F(TranslationTableTest, EveryAddedSentenceHasAllThreeTranslations)
{
    // The code names its own sentences in one header; their translations live in the data.
    QStringList named;
    for (const char *sentence : kAddedTexts)
        named << QString::fromUtf8(sentence);
    // Lists are compared in order, so the header and the data must also name the sentences in the
    // same sequence.
    EXPECT_EQ(addedKeys(), named) << "added.json and added_texts.h list different sentences";

    for (const auto &entry : readSourceJson("added.json")) {
        const QString english = qs(entry.at("en"));
        for (const auto &code : kTranslated) {
            const auto found = entry.find(code.toStdString());
            // An ASSERT, because found is dereferenced on the next line and must not be the end
            // iterator.
            ASSERT_TRUE(found != entry.end() && found->is_string())
                << english.toStdString() << " has no " << code.toStdString();
            EXPECT_FALSE(qs(*found).trimmed().isEmpty()) << english.toStdString();
        }
    }
}

// Placeholders, outer blanks, line breaks and typographic marks survive translation, and
// every row is what tr answers for its key.
TEST_F(TranslationTableTest, TranslationsKeepWhatTheKeyCarries)
{
    for (const auto &code : kTranslated) {
        ASSERT_TRUE(L10n::use(code));
        for (const auto &row : translationRows(code)) {
            const std::string where = code.toStdString() + ": " + row.key.toStdString();
            EXPECT_FALSE(row.text.trimmed().isEmpty()) << where;
            EXPECT_EQ(placeholders(row.text), placeholders(row.key)) << where;
            EXPECT_EQ(leadingBlanks(row.text), leadingBlanks(row.key)) << where;
            EXPECT_EQ(trailingBlanks(row.text), trailingBlanks(row.key)) << where;
            EXPECT_EQ(typography(row.text), typography(row.key)) << where;
            // tr answers in the current language, which is why the loop switches to each code
            // before reading its rows.
            EXPECT_EQ(tr(row.key), row.text) << where;
        }
        (void)L10n::use(QStringLiteral("en"));
    }
}

TEST_F(TranslationTableTest, NamesAndCodesStayTheSameInEveryLanguage)
{
    const QStringList expected = {
        "1×",
        "Auto",
        "Bento",
        "Cable Box",
        "Console",
        "Control Room",
        "Daylight",
        "Deck",
        "Glass",
        "Hub",
        "Lounge",
        "M3U",
        "Madlib",
        "Marquee",
        "Matchday",
        "OpenSubtitles",
        "Playground",
        "Prime Time",
        "BRINTLE",
        "Spotlight",
        "Brintle",
        "TV",
        "User-Agent",
        "User-Agent, TMDB",
        "Xtream",
        "anime",
        "themoviedb.org > Settings > API",
        "Anime",
        "Full HD",
    };
    // The list follows the order of keys.json, not the alphabet, because the list it is compared
    // with is built by walking the keys.
    ASSERT_EQ(expected.size(), 29);

    std::map<QString, qsizetype> unchanged;
    std::map<QString, int> unchangedEverywhere;
    for (const auto &code : kTranslated) {
        for (const auto &row : translationRows(code)) {
            if (row.text == row.key) {
                ++unchanged[code];
                // A key has one row in each map, so its tally is the number of languages that
                // leave it as it is. "1×" reaches 3; "OK" is Aceptar in Spanish, reaches 2 and is
                // left out.
                ++unchangedEverywhere[row.key];
            }
        }
    }
    QStringList same;
    for (const auto &key : tableKeys()) {
        if (unchangedEverywhere[key] == 3)
            same << key;
    }
    EXPECT_EQ(same, expected);
    // These totals cover all rows of a map, the added sentences included, and contain the keys
    // that are unchanged everywhere. Translating such a row, or adding one that equals its key,
    // changes them.
    EXPECT_EQ(unchanged["es"], 41);
    EXPECT_EQ(unchanged["it"], 58);
    EXPECT_EQ(unchanged["pt"], 42);
}

TEST_F(TranslationTableTest, SampleRowsAreExact)
{
    struct Row {
        QString key, es, it, pt;
    };
    const Row rows[] = {
        {"-{t} behind live", "-{t} respecto al directo", "-{t} rispetto alla diretta", "-{t} atrás do ao vivo"},
        {"24-hour clock", "Reloj de 24 horas", "Orologio a 24 ore", "Relógio de 24 horas"},
        {"OK", "Aceptar", "OK", "OK"},
        {"Copy log", "Copiar registro", "Copia registro", "Copiar registro"},
        {"Playback closed unexpectedly", "La reproducción se cerró inesperadamente",
         "La riproduzione si è chiusa inaspettatamente", "A reprodução foi encerrada inesperadamente"},
        {"Checking… {done} of {total}", "Comprobando… {done} de {total}", "Controllo… {done} di {total}",
         "Verificando… {done} de {total}"},
        {"Removed \"{item}\" from {list}", "Se quitó \"{item}\" de {list}", "\"{item}\" rimosso da {list}",
         "\"{item}\" removido de {list}"},
        {"until {end}  ·  Next: {title} {start}", "hasta las {end}  ·  Después: {title} {start}",
         "fino alle {end}  ·  Dopo: {title} {start}", "até {end}  ·  Depois: {title} {start}"},
        {"1×", "1×", "1×", "1×"},
    };
    for (const auto &row : rows) {
        // Pairs each column with its language code, so one inner loop can switch the language and
        // check the text.
        const std::pair<QString, QString> expected[] = {{"es", row.es}, {"it", row.it}, {"pt", row.pt}};
        for (const auto &[code, text] : expected) {
            (void)L10n::use(code);
            EXPECT_EQ(tr(row.key), text) << code.toStdString() << ": " << row.key.toStdString();
        }
    }
}

// A sentence handed to tr as a literal but missing from both lists would stay English in every
// language without anyone noticing.
TEST_F(TranslationTableTest, EveryLiteralSentenceOfTheAppIsTranslated)
{
    const QStringList keys = tableKeys() + addedKeys();
    const QSet<QString> known(keys.begin(), keys.end());
    // Matches tr( or trf(, an optional QString wrapper, and then one or more adjacent string
    // literals, taken together as capture 1. The word boundary keeps out longer names that end in
    // tr. A call that passes a variable has no literal to capture and is not checked.
    static const QRegularExpression literal(
        QStringLiteral(R"re(\btrf?\(\s*(?:QStringLiteral\(|QString::fromUtf8\()?((?:"(?:[^"\\]|\\.)*"\s*)+))re"));
    // Matches the closing quote of one piece, the space between and the opening quote of the next.
    // Removing it turns "Copy " "log" into "Copy log".
    static const QRegularExpression pieceBreak(QStringLiteral(R"re("\s*")re"));
    QStringList missing;
    qsizetype seen = 0;
    QDirIterator files(QStringLiteral(BRINTLE_SOURCE_DIR "/app"), {"*.cpp", "*.h", "*.qml"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString source = QString::fromUtf8(file.readAll());
        for (auto it = literal.globalMatch(source); it.hasNext();) {
            // Adjacent literals are one sentence split over lines.
            QString text = it.next().captured(1).trimmed().remove(pieceBreak);
            // Drops the outer quotes that the capture still includes.
            text = text.mid(1, text.size() - 2);
            // The source spells a line break and a quote as escapes, while the key lists hold the
            // real characters. Other escapes stay as written, so a sentence using one would be
            // reported as missing.
            text.replace(QStringLiteral("\\n"), QStringLiteral("\n"))
                .replace(QStringLiteral("\\\""), QStringLiteral("\""));
            // Counts calls, not different sentences, so a text used twice adds 2.
            ++seen;
            if (!known.contains(text))
                missing << QFileInfo(file.fileName()).fileName() + QStringLiteral(": ") + text;
        }
    }
    // Without this floor, a pattern that matched nothing would leave missing empty and the test
    // would pass without having checked a sentence.
    EXPECT_GT(seen, 15) << "the pattern no longer finds the app's sentences";
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

} // namespace
