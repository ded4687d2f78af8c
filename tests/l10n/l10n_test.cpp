/*
 * Checks how the app's texts are looked up, filled in and switched between languages. A setting is
 * resolved to a language, use makes it current, and tr, trf and locale then answer for it. Since
 * that state outlives a test, the fixture resets it around each one, and several tests switch it
 * again row by row through tables of labelled cases. The system locale is replaced by an override
 * where a result depends on it.
 */
#include "l10n/l10n.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <ostream>

using namespace brintle;

namespace {

// The language is process-wide: every test starts and ends in English with the real system locale.
class L10nTest : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        AppLanguage::overrideSystemLocale(std::nullopt);
        (void)L10n::use(QStringLiteral("en"));
    }
};

TEST_F(L10nTest, TrLooksUpTheCurrentLanguageAndKeepsUnknownTextsEnglish)
{
    struct Case {
        const char *label;
        QString language;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"italian key", "it", "24-hour clock", "Orologio a 24 ore"},
        {"english gives the key", "en", "24-hour clock", "24-hour clock"},
        {"italian unknown text", "it", "Not a key of the table", "Not a key of the table"},
        {"spanish", "es", "OK", "Aceptar"},
        {"portuguese", "pt", "Copy log", "Copiar registro"},
        {"trailing blanks are part of the key", "pt", "Enter the PIN  ", "Digite o PIN  "},
        {"the same words without them are not a key", "pt", "Enter the PIN", "Enter the PIN"},
        {"lookups are case-sensitive", "es", "copy log", "copy log"},
        {"an added sentence", "it", "The programme guide is too large.", "La guida ai programmi è troppo grande."},
    };
    for (const auto &c : cases) {
        (void)L10n::use(c.language);
        EXPECT_EQ(tr(c.text), c.expected) << c.label;
        EXPECT_EQ(L10n::instance()->tr(c.text), c.expected) << c.label;
    }
}

TEST_F(L10nTest, TrfFillsNamedValuesInOrderAfterTranslating)
{
    ASSERT_TRUE(L10n::use(QStringLiteral("es")));
    // The key is looked up with its placeholders still in it; filled in first, the text would not
    // be found in the table.
    EXPECT_EQ(trf(QStringLiteral("Checking… {done} of {total}"), {{"done", 3}, {"total", 10}}),
              QStringLiteral("Comprobando… 3 de 10"));

    struct Case {
        const char *label;
        QString text;
        TrValues values;
        QString expected;
    };
    // Entries are applied one after another to the whole text. With a before b, {a} becomes <{b}>
    // and then <7>; with b first there is nothing to replace yet, and the later <{b}> stays.
    const Case cases[] = {
        {"every occurrence is replaced", "{n}+{n}", {{"n", 2}}, "2+2"},
        {"a placeholder without a value stays", "{a} and {b}", {{"a", "x"}}, "x and {b}"},
        {"a value naming a later entry is filled in turn", "{a}", {{"a", "<{b}>"}, {"b", 7}}, "<7>"},
        {"an earlier entry is not filled again", "{a}", {{"b", 7}, {"a", "<{b}>"}}, "<{b}>"},
        {"numbers in their text form", "{x} {y}", {{"x", 2.5}, {"y", 3.0}}, "2.5 3"},
        {"no values", "{n} results", {}, "{n} resultados"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(trf(c.text, c.values), c.expected) << c.label;
}

TEST_F(L10nTest, SettingsResolveToATranslatedLanguageOrEnglish)
{
    struct Case {
        const char *label;
        QString setting;
        const char *systemLocale;
        QString expected;
    };
    // Only the setting "system" consults the locale, whose country is dropped: pt_PT and pt_BR
    // both give pt. French has no table and falls back to English, as do an empty setting and the
    // upper-case ES.
    const Case cases[] = {
        {"system in French", "system", "fr_FR", "en"},
        {"system in Portuguese", "system", "pt_BR", "pt"},
        {"system in European Portuguese", "system", "pt_PT", "pt"},
        {"system in Italian", "system", "it_IT", "it"},
        {"a stored language without a table", "de", "it_IT", "en"},
        {"an explicit choice ignores the system", "es", "fr_FR", "es"},
        {"an empty setting", "", "es_ES", "en"},
        {"codes are exact", "ES", "fr_FR", "en"},
    };
    for (const auto &c : cases) {
        AppLanguage::overrideSystemLocale(QLocale(QString::fromLatin1(c.systemLocale)));
        EXPECT_EQ(AppLanguage::resolve(c.setting), c.expected) << c.label;
        (void)L10n::use(c.setting);
        // use has to land on the language that resolve named for the same setting.
        EXPECT_EQ(L10n::language(), c.expected) << c.label;
    }
}

TEST_F(L10nTest, SystemCodeIsCanonical)
{
    // iw is the old code for Hebrew, he the present one.
    AppLanguage::overrideSystemLocale(QLocale(QStringLiteral("iw_IL")));
    EXPECT_EQ(AppLanguage::systemCode(), QStringLiteral("he"));
    AppLanguage::overrideSystemLocale(QLocale(QStringLiteral("pt_BR")));
    EXPECT_EQ(AppLanguage::systemCode(), QStringLiteral("pt"));
}

TEST_F(L10nTest, UseReportsOnlyRealChanges)
{
    // The spy is made after SetUp, so the switch to English there is not counted. The revision may
    // already have moved in earlier tests, which is why only its difference is checked.
    QSignalSpy changed(L10n::instance(), &L10n::changed);
    const int revision = L10n::revision();

    EXPECT_TRUE(L10n::use(QStringLiteral("es")));
    EXPECT_FALSE(L10n::use(QStringLiteral("es")));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(L10n::revision(), revision + 1);

    // "de" falls back to English, which is a change from Spanish, then no longer one.
    EXPECT_TRUE(L10n::use(QStringLiteral("de")));
    EXPECT_FALSE(L10n::use(QStringLiteral("de")));
    EXPECT_EQ(L10n::language(), QStringLiteral("en"));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(L10nTest, LocaleIsTheCurrentLanguageAlone)
{
    EXPECT_EQ(L10n::locale().language(), QLocale::English);
    (void)L10n::use(QStringLiteral("it"));
    EXPECT_EQ(L10n::locale().language(), QLocale::Italian);
    // Equal to a locale built from the bare code, so nothing of the system's country gets in.
    EXPECT_EQ(L10n::locale(), QLocale(QStringLiteral("it")));
}

TEST_F(L10nTest, LanguagesAreListedUnderTheirOwnNames)
{
    QStringList listed;
    for (const auto &language : AppLanguage::all())
        listed << language.code + QLatin1Char('=') + language.name;
    EXPECT_EQ(listed, (QStringList{"en=English", "es=Español", "it=Italiano", "pt=Português"}));
    // English texts are the keys themselves, so English has no rows; a code without a table gives
    // an empty list too.
    EXPECT_TRUE(translationRows(QStringLiteral("en")).isEmpty());
    EXPECT_TRUE(translationRows(QStringLiteral("de")).isEmpty());
}

} // namespace
