// The layout picker over real settings on a real preferences file: what each pick writes, the
// offer to go back, the selection following the stored layout, the rows for a width and the
// texts in another language.
#include "layouts/layout_picker.h"

#include "l10n/l10n.h"
#include "platform/json_preferences_store.h"
#include "state/settings_state.h"
#include "support/fake_secure_key_store.h"

#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <variant>

using namespace brintle;

namespace {

// The picker and the settings are real, and only the secure key store is faked. Each test gets its
// own temporary directory, so no stored layout leaks from one test into the next.
class LayoutPicker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loading the settings is asynchronous. Waiting here makes sure they are ready before the
        // picker reads the layout.
        QCoro::waitFor(m_settings.init());
        m_picker.setSettings(&m_settings);
    }
    // The language is shared by the whole process, so a test that switches it would otherwise
    // change the texts the next one expects.
    void TearDown() override { L10n::use(QStringLiteral("en")); }

    // The raw stored text, which need not be the name of a layout, as "neon" shows below.
    [[nodiscard]] QString stored() const { return m_settings.value(QStringLiteral("layout")).toString(); }
    // Collects every selected card instead of stopping at the first, so comparing with a list of
    // one also proves that no other card is selected.
    [[nodiscard]] static std::vector<QString> selectedCards(const LayoutPickerModel &picker)
    {
        std::vector<QString> out;
        for (const UiLayout layout : UiLayout::values())
            if (picker.card(layout)->selected())
                out.push_back(layout.name());
        return out;
    }

    // The order of these members matters: the store needs the directory's path, the settings need
    // the store, and the picker points at the settings. Destruction runs the other way, so the
    // picker goes first and the directory last.
    QTemporaryDir m_dir;
    std::shared_ptr<JsonPreferencesStore> m_prefs =
        std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
    SettingsState m_settings{m_prefs, std::make_shared<test::FakeSecureKeyStore>()};
    LayoutPickerModel m_picker;
};

// A card activated, the offer activated, or "layout" written by someone else.
struct Card {
    UiLayout layout;
};
struct Offer {};
struct Elsewhere {
    const char *stored;
};
using Step = std::variant<Card, Offer, Elsewhere>;

// The picker remembers the layout in force before the first change of a visit and offers it while
// another one is in force. From marquee to bento to globe the offer names Marquee, not Bento.
// Returning to marquee by its card hides the offer without forgetting it, so a later pick of globe
// offers Marquee again.
TEST_F(LayoutPicker, PicksWriteTheLayoutAndOfferTheOneInForceBefore)
{
    struct Case {
        const char *name;
        const char *start; // stored before the picker is shown
        std::vector<Step> steps;
        const char *layout; // stored afterwards
        const char *offer;  // the offer's text, "" for none shown
    };
    // A change made elsewhere only moves the comparison: after a pick it can hide or keep the
    // offer, but before any pick nothing is remembered, so "wall" brings no offer.
    const Case cases[] = {
        {"the current card", "marquee", {Card{UiLayout::marquee}}, "marquee", ""},
        {"two picks offer the first",
         "marquee",
         {Card{UiLayout::bento}, Card{UiLayout::globe}},
         "globe",
         "Not for you? Go back to Marquee"},
        {"the offer goes back and goes",
         "marquee",
         {Card{UiLayout::bento}, Card{UiLayout::globe}, Offer{}},
         "marquee",
         ""},
        {"the remembered card hides the offer",
         "marquee",
         {Card{UiLayout::bento}, Card{UiLayout::marquee}},
         "marquee",
         ""},
        {"and the next change shows it again",
         "marquee",
         {Card{UiLayout::bento}, Card{UiLayout::marquee}, Card{UiLayout::globe}},
         "globe",
         "Not for you? Go back to Marquee"},
        {"after going back a new visit of changes",
         "tonight",
         {Card{UiLayout::deck}, Offer{}, Card{UiLayout::easy}},
         "easy",
         "Not for you? Go back to Tonight"},
        {"an unknown name reads as marquee",
         "neon",
         {Card{UiLayout::cable}},
         "cable",
         "Not for you? Go back to Marquee"},
        {"a change elsewhere compares with the new layout",
         "marquee",
         {Card{UiLayout::bento}, Elsewhere{"marquee"}},
         "marquee",
         ""},
        {"a change elsewhere away from the remembered one",
         "marquee",
         {Card{UiLayout::bento}, Elsewhere{"hub"}},
         "hub",
         "Not for you? Go back to Marquee"},
        {"a change elsewhere before any pick", "marquee", {Elsewhere{"wall"}}, "wall", ""},
    };
    for (const Case &c : cases) {
        // Written before the picker exists, so that the starting layout is not itself taken for a
        // change during the visit.
        m_settings.set(QStringLiteral("layout"), QString::fromUtf8(c.start));
        LayoutPickerModel picker; // a new visit: nothing remembered
        picker.setSettings(&m_settings);
        for (const Step &step : c.steps) {
            // The last branch can call std::get without a check, because Elsewhere is the only
            // alternative left.
            if (const auto *card = std::get_if<Card>(&step))
                picker.pick(card->layout);
            else if (std::holds_alternative<Offer>(step))
                picker.goBack();
            else
                m_settings.set(QStringLiteral("layout"), QString::fromUtf8(std::get<Elsewhere>(step).stored));
        }
        // The stored text and the selected card are checked apart, since either could be right
        // while the other lags behind.
        EXPECT_EQ(stored(), QString::fromUtf8(c.layout)) << c.name;
        EXPECT_EQ(selectedCards(picker), std::vector<QString>{QString::fromUtf8(c.layout)}) << c.name;
        const QString offer = QString::fromUtf8(c.offer);
        EXPECT_EQ(picker.offerShown(), !offer.isEmpty()) << c.name;
        if (!offer.isEmpty()) {
            EXPECT_EQ(picker.offerText(), offer) << c.name;
            // The label is the offer's text without its question. Taking what follows " to " in
            // "Not for you? Go back to Marquee" leaves "Marquee", and so "Go back to Marquee".
            EXPECT_EQ(picker.offerLabel(), QStringLiteral("Go back to ") + offer.section(QStringLiteral(" to "), 1))
                << c.name;
        }
    }
}

// An unknown name counts as marquee, so picking marquee is no change: the stored text is left as
// it was and nothing is remembered to go back to.
TEST_F(LayoutPicker, AnUnchangedPickWritesNothing)
{
    m_settings.set(QStringLiteral("layout"), QStringLiteral("neon"));
    EXPECT_EQ(selectedCards(m_picker), std::vector<QString>{QStringLiteral("marquee")});
    m_picker.pick(UiLayout::marquee);
    EXPECT_EQ(stored(), QStringLiteral("neon")) << "marquee is already in force";
    EXPECT_FALSE(m_picker.previous().has_value());
}

TEST_F(LayoutPicker, SelectionAndOfferMoveAtOnceWhenTheLayoutChangesElsewhere)
{
    // Both spies are in place before the first pick, so their counts cover every signal from here
    // on. Nothing is stored yet, which counts as marquee, and that is what the pick of lounge
    // remembers.
    QSignalSpy selected(m_picker.card(UiLayout::daylight), &LayoutPickerCard::selectedChanged);
    QSignalSpy offer(&m_picker, &LayoutPickerModel::offerChanged);
    m_picker.pick(UiLayout::lounge);
    ASSERT_EQ(offer.count(), 1);
    m_settings.set(QStringLiteral("layout"), QStringLiteral("daylight"));
    EXPECT_EQ(selected.count(), 1);
    EXPECT_TRUE(m_picker.card(UiLayout::daylight)->selected());
    EXPECT_EQ(m_picker.card(UiLayout::daylight)->accessibleLabel(), QStringLiteral("Daylight, selected"));
    EXPECT_EQ(m_picker.card(UiLayout::lounge)->accessibleLabel(), QStringLiteral("Lounge"));
    m_settings.set(QStringLiteral("layout"), QStringLiteral("marquee"));
    // One signal came from the pick and one from this return. The move from lounge to daylight
    // raised none, because the offer still named the same layout.
    EXPECT_EQ(offer.count(), 2) << "the remembered layout is in force again: the offer hides";
    EXPECT_FALSE(m_picker.offerShown());
}

// The columns change at 640 and 840, and the widths stand on both sides of each edge: 639 gives
// one column, 640 and 839 give two, and 840 gives three.
TEST_F(LayoutPicker, RowsForTheWidth)
{
    using Names = std::vector<std::vector<const char *>>; // nullptr for an empty cell
    struct Case {
        qreal width;
        int columns;
        int rowGap;
        Names everyday, liveTv, suggest, simple;
    };
    // The cards keep their order at every width and the last row is filled up with empty cells.
    // Seven everyday cards in three columns make rows of three, three and one, the last with two
    // empty cells.
    const Case cases[] = {
        {639,
         1,
         10,
         {{"marquee"}, {"control"}, {"spotlight"}, {"daylight"}, {"glass"}, {"bento"}, {"wall"}},
         {{"prime"}, {"cable"}, {"mosaic"}, {"globe"}, {"lounge"}, {"matchday"}},
         {{"tonight"}, {"console"}, {"deck"}, {"madlib"}},
         {{"hub"}, {"indexList"}, {"playground"}, {"easy"}}},
        {640,
         2,
         12,
         {{"marquee", "control"}, {"spotlight", "daylight"}, {"glass", "bento"}, {"wall", nullptr}},
         {{"prime", "cable"}, {"mosaic", "globe"}, {"lounge", "matchday"}},
         {{"tonight", "console"}, {"deck", "madlib"}},
         {{"hub", "indexList"}, {"playground", "easy"}}},
        {839,
         2,
         12,
         {{"marquee", "control"}, {"spotlight", "daylight"}, {"glass", "bento"}, {"wall", nullptr}},
         {{"prime", "cable"}, {"mosaic", "globe"}, {"lounge", "matchday"}},
         {{"tonight", "console"}, {"deck", "madlib"}},
         {{"hub", "indexList"}, {"playground", "easy"}}},
        {840,
         3,
         12,
         {{"marquee", "control", "spotlight"}, {"daylight", "glass", "bento"}, {"wall", nullptr, nullptr}},
         {{"prime", "cable", "mosaic"}, {"globe", "lounge", "matchday"}},
         {{"tonight", "console", "deck"}, {"madlib", nullptr, nullptr}},
         {{"hub", "indexList", "playground"}, {"easy", nullptr, nullptr}}},
    };
    // An empty cell becomes an empty string, so the padding is compared along with the names.
    const auto names = [](const LayoutPickerGroup *group) {
        std::vector<std::vector<QString>> out;
        for (const auto &row : group->cells()) {
            out.emplace_back();
            for (const LayoutPickerCard *card : row)
                out.back().push_back(card ? card->name() : QString());
        }
        return out;
    };
    const auto expected = [](const Names &rows) {
        std::vector<std::vector<QString>> out;
        for (const auto &row : rows) {
            out.emplace_back();
            for (const char *name : row)
                out.back().push_back(name ? QString::fromUtf8(name) : QString());
        }
        return out;
    };
    for (const Case &c : cases) {
        m_picker.setWidth(c.width);
        EXPECT_EQ(m_picker.columns(), c.columns) << c.width;
        EXPECT_EQ(m_picker.rowGap(), c.rowGap) << c.width;
        // At 840 with three columns the two gaps take 24, which leaves 816, or 272 for each card.
        // At 839 with two columns a card is 413.5 wide, so widths are not rounded to whole pixels.
        EXPECT_DOUBLE_EQ(m_picker.cardWidth() * c.columns + 12 * (c.columns - 1), c.width)
            << "every card the same width, 12 between them: " << c.width;
        // Must hold before the groups are indexed below. The array after it lists the expected
        // rows in the order the picker returns its groups.
        ASSERT_EQ(m_picker.groups().size(), 4U);
        const Names *groups[] = {&c.everyday, &c.liveTv, &c.suggest, &c.simple};
        for (std::size_t g = 0; g < 4; ++g)
            EXPECT_EQ(names(m_picker.groups()[g]), expected(*groups[g])) << c.width << " group " << g;
    }
}

// What is drawn follows the language, while the accessible labels keep the English names.
TEST_F(LayoutPicker, SpanishShowsTranslatedTextsAndSpeaksEnglish)
{
    // Sets up both kinds of card at once: cable is picked and selected, and globe is the
    // remembered layout that the offer names.
    m_settings.set(QStringLiteral("layout"), QStringLiteral("globe"));
    m_picker.pick(UiLayout::cable);
    // The spies start after the pick, so the single signal each one counts comes from the change
    // of language.
    QSignalSpy texts(m_picker.card(UiLayout::globe), &LayoutPickerCard::textsChanged);
    QSignalSpy headings(m_picker.groups()[1], &LayoutPickerGroup::textsChanged);
    QSignalSpy offer(&m_picker, &LayoutPickerModel::offerChanged);
    L10n::use(QStringLiteral("es"));
    EXPECT_EQ(texts.count(), 1);
    EXPECT_EQ(headings.count(), 1);
    EXPECT_EQ(offer.count(), 1);

    const LayoutPickerCard *globe = m_picker.card(UiLayout::globe);
    EXPECT_EQ(globe->label(), QStringLiteral("Globo"));
    EXPECT_EQ(globe->description(), brintle::tr(UiLayout(UiLayout::globe).description()));
    // Without this the line above would also pass if the translation were missing and the English
    // text came back.
    EXPECT_NE(globe->description(), UiLayout(UiLayout::globe).description());
    EXPECT_EQ(globe->accessibleLabel(), QStringLiteral("Globe"));
    EXPECT_EQ(m_picker.card(UiLayout::cable)->accessibleLabel(), QStringLiteral("Cable Box, selected"));
    EXPECT_EQ(m_picker.groups()[0]->label(), QStringLiteral("Para todos los días"));
    EXPECT_EQ(m_picker.groups()[1]->label(), QStringLiteral("TV en directo"));
    EXPECT_EQ(m_picker.offerText(), QStringLiteral("¿No le convence? Vuelva a Globo"));
    EXPECT_EQ(m_picker.offerLabel(), QStringLiteral("Volver a Globo"));
}

} // namespace
