// The filter bars' and sheets' behaviour without a window: the chip and its label, the sections
// a sheet offers and the record each choice builds, over a real AppState.
#include "widgets/channel_filter_bar.h"
#include "widgets/filter_bar_model.h"
#include "widgets/filter_sheet_model.h"
#include "widgets/vod_filter_bar.h"

#include "l10n/l10n.h"
#include "support/media_builders.h"
#include "support/ui_app_state.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace brintle;

namespace {

// One row of the chip table. `set` changes the state once the bar is bound, and the fields after
// it are what the bar must then report. The chip's text and label are kept apart because they
// differ when criteria are counted: "Filters · 2" against "Filters, 2 on".
struct ChipCase {
    const char *name;
    QString list;
    std::function<void(AppState &)> set;
    bool on;
    QString chipText;
    QString chipLabel;
    QString countText;
};

class FilterBarChip : public ::testing::TestWithParam<ChipCase>
{};

// The change comes after the bar got its state, list and count, so a bar that read the filter just
// once, when bound, would fail. Each case passes the count 37, so an empty countText means the bar
// holds the number back while off, not that it has none.
TEST_P(FilterBarChip, ShowsWhatIsInForce)
{
    const ChipCase &c = GetParam();
    test::UiAppState ui;
    FilterBarModel bar;
    bar.setAppState(&ui.state());
    bar.setList(c.list);
    bar.setNoun(QStringLiteral("movies"));
    bar.setCount(37);
    c.set(ui.state());
    EXPECT_EQ(bar.on(), c.on) << "on, and so the accent fill and the clear button";
    EXPECT_EQ(bar.chipText(), c.chipText);
    EXPECT_EQ(bar.chipLabel(), c.chipLabel);
    EXPECT_EQ(bar.countText(), c.countText) << "the list's count at the field's end while on";
}

// Text and label are both this bare word when no criterion is counted, whether the filter is off
// or only its order is set.
const QString filters = QStringLiteral("Filters");

// Being on and having a number are separate things: an order alone turns the bar on but adds
// nothing to the number, and text of blanks does neither. The last row sets the movies' filter
// under a series bar, which must stay off.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterBarChip,
    ::testing::Values(
        ChipCase{"NothingSet", "live", [](AppState &) {}, false, filters, filters, ""},
        ChipCase{"OnlyAtoZ", "live",
                 [](AppState &s) { s.setChannelFilter(ChannelFilter().copyWith({.sort = ChannelSort::name})); }, true,
                 filters, filters, "37"},
        ChipCase{"TextAndOneCountry", "live",
                 [](AppState &s) {
                     // The text counts as one criterion and the single country as another, which
                     // gives the 2 on the chip.
                     s.setChannelFilter(ChannelFilter().copyWith(
                         {.text = QStringLiteral("news"), .countries = QSet<QString>{QStringLiteral("FR")}}));
                 },
                 true, "Filters · 2", "Filters, 2 on", "37"},
        ChipCase{"BlankTextIsNoCriterion", "live",
                 [](AppState &s) { s.setChannelFilter(ChannelFilter().copyWith({.text = QStringLiteral("   ")})); },
                 false, filters, filters, ""},
        ChipCase{"The2010s", "movie",
                 [](AppState &s) { s.setVodFilter("movie", VodFilter().copyWith({.era = Era::y2010})); }, true,
                 "Filters · 1", "Filters, 1 on", "37"},
        ChipCase{"OnlyNewestFirst", "movie",
                 [](AppState &s) { s.setVodFilter("movie", VodFilter().copyWith({.sort = VodSort::newest})); }, true,
                 filters, filters, "37"},
        ChipCase{"AnotherListsFilter", "series",
                 [](AppState &s) { s.setVodFilter("movie", VodFilter().copyWith({.era = Era::y2010})); }, false,
                 filters, filters, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Channels of 30 countries: the first country has 30 channels, the next 29, and so on.
MediaList channelsOfThirtyCountries()
{
    // The list holds 30 + 29 + ... + 1 = 465 channels. No two countries have the same count, so
    // their ranking has no ties and must come out in the order of countries().
    MediaList channels;
    for (int c = 0; c < 30; ++c) {
        // The index is not checked, so the table of countries must have at least 30 entries.
        const Country &country = countries()[static_cast<std::size_t>(c)];
        // The country is written into the channel's name as its first alias in brackets. With
        // noCategory() as the other source, this prefix is the only thing countriesIn can
        // recognise it by.
        const QString prefix = QLatin1Char('[') + country.aliases.front().toUpper() + QStringLiteral("] ");
        for (int n = 0; n < 30 - c; ++n)
            channels.push_back(test::channel(test::nextId(), prefix + QStringLiteral("Channel %1").arg(n)));
    }
    return channels;
}

// Gives every channel an empty category name, so that countries can be found from the channel
// names alone.
CategoryNameOf noCategory()
{
    return [](const MediaItemPtr &) { return QString(); };
}

// Returns null when the sheet does not offer the section, which is how the tests check for
// absence. The result points into the vector passed in, so with a temporary vector it may be used
// only within the same expression.
const SheetSection *sectionOf(const std::vector<SheetSection> &sections, FilterSection kind)
{
    for (const SheetSection &section : sections)
        if (section.kind == kind)
            return &section;
    return nullptr;
}

TEST(FilterSheet, OffersTheTwentyFourCountriesWithTheMostChannels)
{
    // All 30 countries are found; the limit of 24 belongs to the sheet's section, not to this
    // count.
    const CountryCounts found = countriesIn(channelsOfThirtyCountries(), noCategory());
    ASSERT_EQ(found.size(), 30u);
    const auto sections = channelSections(ChannelFilter(), found, {});
    const SheetSection *country = sectionOf(sections, FilterSection::country);
    ASSERT_TRUE(country);
    ASSERT_EQ(country->chips.size(), 25u) << "\"All\" and 24 countries";
    EXPECT_EQ(country->chips.front().label, QStringLiteral("All"));
    for (int c = 0; c < 24; ++c) {
        const Country &expected = countries()[static_cast<std::size_t>(c)];
        // Chip 0 is "All", so country c sits at chip c + 1. The label is the name, two spaces and
        // the count: 30 for the first country and 7 for c = 23, the last one offered. The six
        // countries with 6 to 1 channels get no chip.
        EXPECT_EQ(country->chips[static_cast<std::size_t>(c) + 1].label,
                  expected.name + QStringLiteral("  ") + QString::number(30 - c));
    }
    // The chips run from 0 to 24, so 25 is the first index past them. `found` still has an entry
    // for it, the 25th country, so a check against the size of `found` alone would let the choice
    // through.
    const ChannelFilter unchanged = channelChoice(ChannelFilter(), FilterSection::country, 25, found, {});
    EXPECT_EQ(unchanged, ChannelFilter()) << "no chip past the offered ones";
}

TEST(FilterSheet, AListWithoutCountriesOrLanguagesHasNoSuchSection)
{
    // Neither name carries a country prefix, so the count comes out empty and the section is left
    // out altogether instead of showing a lone "All".
    const MediaList channels = {test::channel(test::nextId(), QStringLiteral("Cartoons")),
                                test::channel(test::nextId(), QStringLiteral("Weather 24"))};
    const CountryCounts found = countriesIn(channels, noCategory());
    EXPECT_TRUE(found.empty());
    const auto sections = channelSections(ChannelFilter(), found, {});
    EXPECT_FALSE(sectionOf(sections, FilterSection::country));
    EXPECT_FALSE(sectionOf(sections, FilterSection::language));
    ASSERT_EQ(sections.size(), 3u) << "quality, show only, order";
    EXPECT_FALSE(sectionOf(vodSections(VodFilter(), {}), FilterSection::language));
    EXPECT_EQ(vodSections(VodFilter(), {}).size(), 4u) << "rating, year, show only, order";
}

TEST(FilterSheet, CountryChoicesToggleAndAllIsChosenExactlyWhenNoneIs)
{
    const CountryCounts found = countriesIn(channelsOfThirtyCountries(), noCategory());
    // Builds the sections again for the given record, because the selection is worked out from the
    // record. The temporary vector lives until the end of the expression, so the pointer from
    // sectionOf is still valid when `selected` is read.
    const auto allChosen = [&](const ChannelFilter &f) {
        return sectionOf(channelSections(f, found, {}), FilterSection::country)->chips.front().selected;
    };
    const ChannelFilter none;
    EXPECT_TRUE(allChosen(none));

    // Chip 1 is the first country, found[0], because "All" takes index 0. In the same way chip 3
    // below stands for found[2].
    const ChannelFilter one = channelChoice(none, FilterSection::country, 1, found, {});
    EXPECT_EQ(one.countries(), QSet<QString>{found[0].first->code});
    EXPECT_FALSE(allChosen(one));
    EXPECT_TRUE(sectionOf(channelSections(one, found, {}), FilterSection::country)->chips[1].selected);

    const ChannelFilter two = channelChoice(one, FilterSection::country, 3, found, {});
    EXPECT_EQ(two.countries().size(), 2);
    EXPECT_EQ(one.countries().size(), 1) << "the earlier record's set is not changed in place";

    // `two` holds found[0] and found[2]. Choosing chip 1 takes found[0] out again and leaves
    // found[2] alone.
    EXPECT_EQ(channelChoice(two, FilterSection::country, 1, found, {}).countries(), QSet<QString>{found[2].first->code})
        << "a chosen country chosen again is removed";
    const ChannelFilter cleared = channelChoice(two, FilterSection::country, 0, found, {});
    EXPECT_TRUE(cleared.countries().isEmpty()) << "\"All\" removes every country";
    EXPECT_TRUE(allChosen(cleared));
}

// The numbers passed to the choices are chip positions. The label lists at the end pin down the
// same positions, so a chip that moves without its record, or the reverse, fails here.
TEST(FilterSheet, EveryChipBuildsItsRecord)
{
    const ChannelFilter base;
    EXPECT_EQ(channelChoice(base, FilterSection::quality, 3, {}, {}).quality(), QualityFilter::uhd);
    // "Show only" has no "All" chip: its chips are independent flags, so index 0 is already a real
    // choice.
    EXPECT_TRUE(channelChoice(base, FilterSection::showOnly, 0, {}, {}).favoritesOnly());
    EXPECT_TRUE(channelChoice(base, FilterSection::showOnly, 1, {}, {}).guideOnly());
    EXPECT_EQ(channelChoice(base, FilterSection::order, 2, {}, {}).sort(), ChannelSort::quality);
    // The inner call sets the guide flag and the outer one, with the same index, takes it away.
    EXPECT_FALSE(
        channelChoice(channelChoice(base, FilterSection::showOnly, 1, {}, {}), FilterSection::showOnly, 1, {}, {})
            .guideOnly())
        << "a flag flips back";

    const VodFilter vod;
    // Rating chip 2 is "7+", and the record keeps the number 7 itself, not the chip's index.
    EXPECT_EQ(vodChoice(vod, FilterSection::rating, 2, {}).minRating(), 7);
    EXPECT_EQ(vodChoice(vod, FilterSection::year, 4, {}).era(), Era::older);
    EXPECT_TRUE(vodChoice(vod, FilterSection::showOnly, 1, {}).unwatchedOnly());
    EXPECT_EQ(vodChoice(vod, FilterSection::order, 3, {}).sort(), VodSort::newest);

    // Collects the labels in chip order, so comparing the lists checks the positions as well as
    // the wording.
    const auto labels = [](const SheetSection *section) {
        QStringList out;
        for (const FilterChip &chip : section->chips)
            out << chip.label;
        return out;
    };
    const auto channel = channelSections(base, {}, {});
    EXPECT_EQ(labels(sectionOf(channel, FilterSection::quality)),
              QStringList({"Any quality", "HD and up", "Full HD and up", "4K"}));
    EXPECT_EQ(labels(sectionOf(channel, FilterSection::order)),
              QStringList({"Provider order", "A to Z", "Best quality first"}));
    const auto film = vodSections(vod, {});
    EXPECT_EQ(labels(sectionOf(film, FilterSection::rating)), QStringList({"Any rating", "6+", "7+", "8+"}));
    EXPECT_EQ(labels(sectionOf(film, FilterSection::year)),
              QStringList({"Any year", "2020s", "2010s", "2000s", "1990s and older"}));
    EXPECT_EQ(labels(sectionOf(film, FilterSection::order)),
              QStringList({"Provider order", "A to Z", "Best rated first", "Newest first"}));
}

// Binds a sheet to a real state, so each choice goes through AppState and comes back to the model.
// Without a call to setList the sheet edits the channel filter. The sheet is declared after the
// state and the tester after the sheet, so each is destroyed before what it watches.
class FilterSheetOnState : public ::testing::Test
{
protected:
    // The body runs after all the members are built, so the tester already watches the model when
    // binding the state fills its rows.
    FilterSheetOnState() { sheet.setAppState(&ui.state()); }

    test::UiAppState ui;
    FilterSheetModel sheet;
    // Checks that the sheet keeps the rules of Qt item models on every change. In Fatal mode a
    // broken rule ends the whole test program instead of failing one expectation.
    QAbstractItemModelTester tester{&sheet, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(FilterSheetOnState, ChoosingTheChosenQualityDoesNotNotify)
{
    QSignalSpy changed(&ui.state(), &AppState::changed);
    sheet.choose(static_cast<int>(FilterSection::quality), 0);
    EXPECT_EQ(changed.count(), 0) << "\"Any quality\" is in force already";
    sheet.choose(static_cast<int>(FilterSection::quality), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ui.state().views().channelFilter().quality(), QualityFilter::hd);
    // Chip 1 is in force by now, so this choice gives an equal record and the count stays at 1.
    sheet.choose(static_cast<int>(FilterSection::quality), 1);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(FilterSheetOnState, ClearAllIsOfferedOnlyWhileTheFilterIsOn)
{
    EXPECT_FALSE(sheet.clearEnabled());
    sheet.choose(static_cast<int>(FilterSection::order), 1);
    EXPECT_TRUE(sheet.clearEnabled()) << "the order alone turns the filter on";
    sheet.clearAll();
    EXPECT_EQ(ui.state().views().channelFilter(), ChannelFilter::empty());
    EXPECT_FALSE(sheet.clearEnabled());
}

TEST_F(FilterSheetOnState, AChoiceMovesTheSelectionWithoutRebuildingTheChips)
{
    // Quality, show only, order: without a catalog there are no countries or languages.
    ASSERT_EQ(sheet.rowCount(), 3);
    // The chips read next are those of row 2, so the row is first confirmed to be the order
    // section.
    ASSERT_EQ(sheet.data(sheet.index(2), FilterSheetModel::KindRole).toInt(), static_cast<int>(FilterSection::order));
    // Each section hands out its chips as a model of its own. A selection can therefore change
    // inside that model while the sheet's rows stay as they are.
    auto *chips = sheet.data(sheet.index(2), FilterSheetModel::ChipsRole).value<QObject *>();
    auto *list = qobject_cast<FilterChipList *>(chips);
    ASSERT_TRUE(list);
    // A reset would make a view create its chips afresh, while dataChanged updates them in place.
    // The two signals expected are row 0, "Provider order", losing the choice and row 1, "A to Z",
    // gaining it.
    QSignalSpy reset(list, &QAbstractItemModel::modelReset);
    QSignalSpy moved(list, &QAbstractItemModel::dataChanged);
    sheet.choose(static_cast<int>(FilterSection::order), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(moved.count(), 2) << "the old choice and the new one";
    EXPECT_TRUE(list->data(list->index(1), FilterChipList::ChosenRole).toBool());
    EXPECT_FALSE(list->data(list->index(0), FilterChipList::ChosenRole).toBool());
}

TEST_F(FilterSheetOnState, AnyRatingForgetsTheListsFilterAndListsAreIndependent)
{
    // The fixture bound the sheet for channels, so the state is set once more after the list has
    // changed.
    sheet.setList(QStringLiteral("movie"));
    sheet.setAppState(&ui.state());
    const auto rating = static_cast<int>(FilterSection::rating);
    sheet.choose(rating, 2);
    EXPECT_EQ(ui.state().views().vodFilter("movie").minRating(), 7);
    EXPECT_EQ(ui.state().views().vodFilter("series"), VodFilter::empty()) << "the series keep their own filter";
    sheet.choose(rating, 0);
    EXPECT_EQ(ui.state().views().vodFilter("movie").minRating(), 0);
    // The addresses are compared, not the values. A stored filter equal to the empty one would
    // pass a plain comparison; only a list without an entry gives back the shared empty record
    // itself.
    EXPECT_EQ(&ui.state().views().vodFilter("movie"), &VodFilter::empty())
        << "the list's entry is gone, not kept empty";
    EXPECT_FALSE(sheet.clearEnabled());
}

TEST(FilterBar, SeriesHintAndSheetTitleNameTheListInTheInterfaceLanguage)
{
    test::UiAppState ui;
    // The language holds for the whole process, so the test goes back to "en" at its end; other
    // tests here expect English words.
    ASSERT_TRUE(L10n::use(QStringLiteral("es")));
    FilterBarModel bar;
    bar.setAppState(&ui.state());
    bar.setList(QStringLiteral("series"));
    bar.setNoun(QStringLiteral("series"));
    FilterSheetModel sheet;
    sheet.setList(QStringLiteral("series"));
    sheet.setNoun(QStringLiteral("series"));
    sheet.setAppState(&ui.state());
    // The noun is translated first and then placed into the translated sentence. "series" is the
    // same word in both languages, so it cannot show that the noun was translated; the movies
    // below can.
    const QString expected = trf(QStringLiteral("Filter {noun}"), {{QStringLiteral("noun"), tr("series")}});
    EXPECT_EQ(expected, QStringLiteral("Filtrar series"));
    EXPECT_EQ(bar.hint(), expected);
    EXPECT_EQ(sheet.title(), expected);
    bar.setList(QStringLiteral("movie"));
    bar.setNoun(QStringLiteral("movies"));
    EXPECT_EQ(bar.hint(), trf(QStringLiteral("Filter {noun}"), {{QStringLiteral("noun"), tr("movies")}}));
    EXPECT_NE(bar.hint(), QStringLiteral("Filtrar movies")) << "the noun itself is translated";
    EXPECT_EQ(bar.chipText(), QStringLiteral("Filtros"));
    ASSERT_TRUE(L10n::use(QStringLiteral("en")));
}

TEST(FilterBar, ABarDisposedDuringItsTypingWaitChangesNothing)
{
    test::UiAppState ui;
    auto bar = std::make_unique<FilterBarModel>();
    bar->setAppState(&ui.state());
    bar->setList(QStringLiteral("movie"));
    bar->setTypingWait(20);
    // Typing only starts the wait; the text reaches the state when the wait is over. The bar is
    // then destroyed with that text still pending.
    bar->typed(QStringLiteral("star"));
    EXPECT_TRUE(bar->waiting());
    bar.reset();
    // Well past the wait the bar had started.
    QTimer past;
    past.setSingleShot(true);
    QSignalSpy passed(&past, &QTimer::timeout);
    // 200 ms is ten times the bar's wait of 20 ms. Waiting on the spy runs the event loop, so a
    // leftover timer of the bar would get its chance to fire and change the filter.
    past.start(200);
    ASSERT_TRUE(passed.wait(5000));
    EXPECT_EQ(ui.state().views().vodFilter("movie"), VodFilter::empty());
}

TEST(FilterBar, ClearAndSpokenTextCancelThePendingWait)
{
    test::UiAppState ui;
    // A country is in force from the start, so clear() has to remove a real criterion as well as
    // the pending text.
    ui.state().setChannelFilter(ChannelFilter().copyWith({.countries = QSet<QString>{QStringLiteral("FR")}}));
    FilterBarModel bar;
    bar.setAppState(&ui.state());
    bar.setTypingWait(20);
    QTimer past;
    past.setSingleShot(true);
    QSignalSpy passed(&past, &QTimer::timeout);

    bar.typed(QStringLiteral("news"));
    bar.clear();
    EXPECT_FALSE(bar.waiting());
    EXPECT_EQ(bar.fieldText(), QString()) << "the field empties";
    past.start(200);
    ASSERT_TRUE(passed.wait(5000));
    EXPECT_EQ(ui.state().views().channelFilter(), ChannelFilter::empty()) << "the typing does not come back";

    // "spor" is still waiting when the spoken text arrives. If its wait were not cancelled, it
    // would replace "weather" during the pause that follows.
    bar.typed(QStringLiteral("spor"));
    bar.applySpoken(QStringLiteral("weather"));
    EXPECT_EQ(ui.state().views().channelFilter().text(), QStringLiteral("weather")) << "at once";
    EXPECT_EQ(bar.fieldText(), QStringLiteral("weather"));
    past.start(200);
    ASSERT_TRUE(passed.wait(5000));
    EXPECT_EQ(ui.state().views().channelFilter().text(), QStringLiteral("weather"));

    // "Clear all" in the sheet during the wait.
    FilterSheetModel sheet;
    sheet.setAppState(&ui.state());
    // The pending text differs from the "weather" in force. The sheet knows nothing of the bar, so
    // the bar has to learn of the clearing from the state they share, then drop its wait and empty
    // its field.
    bar.typed(QStringLiteral("weathe"));
    sheet.clearAll();
    EXPECT_FALSE(bar.waiting());
    EXPECT_EQ(bar.fieldText(), QString());
    past.start(200);
    ASSERT_TRUE(passed.wait(5000));
    EXPECT_EQ(ui.state().views().channelFilter(), ChannelFilter::empty());
}

} // namespace
