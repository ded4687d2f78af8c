// The film page and its model over a real AppState with a test provider's library on 127.0.0.1:
// its buttons, chips, remaining-time line and tab bodies, and the page itself on a stack.
#include "screens/details/detail_screen.h"

#include "engine/plugins/url_launcher.h"
#include "navigation/navigator.h"
#include "services/diagnostics/nav_guard.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/stack_window.h"
#include "support/ui_app_state.h"

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Stands in for the user's browser, which has no local counterpart.
class RecordingLauncher : public UrlLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        // Nothing is opened: the address is kept in call order and success is reported, so a test
        // can count the openings and take each address apart.
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

// Depth-first search that tests an item before its children and stops at the first match.
// QQuickItem::isVisible() is also false when a parent is hidden, so nullptr means "absent or not
// shown now", which the tests use to check that a tab's part is gone. The item passed in must not
// be null.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name && item->isVisible())
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// Members are built in the order they are declared and destroyed in reverse. The settings take
// handles from m_ui, and the window gets raw pointers to the state and the settings, so m_ui comes
// first and the window last; the window is then gone before what it points to.
class FilmPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and keeps the test body from running, so no test works
        // on a library that was not loaded.
        ASSERT_TRUE(m_provider.started());
        test::awaitTask(m_ui.load(m_provider));
        // Blocks while the event loop runs until the settings are ready; they are bound to the
        // state and given to the window after that.
        QCoro::waitFor(m_settings->init());
        m_ui.state().bindSettings(m_settings.get());
        m_window.provide(&m_ui.state(), m_settings.get());
        // The clock is m_now, which stands still until a test moves it. The lambda captures this
        // fixture, so TearDown has to reset the guard before the fixture goes away.
        NavGuard::setClock([this] { return m_now; });
    }
    void TearDown() override { NavGuard::reset(); }

    AppState &state() { return m_ui.state(); }
    MediaItemPtr film(const QString &name)
    {
        // Exact match on the full name, quality tag included: "The Long Road (2019)" does not find
        // the "[4K]" copy. An unknown name records a failure and returns null, so callers that
        // dereference the result directly need a name the library has.
        for (const MediaItemPtr &item : *state().views().shown()->movies)
            if (item->name == name)
                return item;
        ADD_FAILURE() << "no film " << name.toStdString();
        return nullptr;
    }
    // A model with no page of its own on the stack, owned by the test. It gets the window's
    // navigator, so opening something from it still pushes onto the real stack; details are handed
    // in with setInfo().
    std::unique_ptr<FilmDetailModel> model(const MediaItemPtr &item)
    {
        auto out = std::make_unique<FilmDetailModel>(&state(), m_settings.get(), item, m_window.page());
        out->setNavigator(&m_window.navigator());
        return out;
    }
    static QStringList labels(const FilmDetailModel &model)
    {
        QStringList out;
        for (const auto &button : model.buttonList())
            out << button.label;
        return out;
    }

    // The real page on the stack, its details looked up.
    FilmDetailModel *push(const MediaItemPtr &item)
    {
        // The clock moves by hand, so without this step two openings in one test would carry the
        // same time.
        m_now += 1000;
        EXPECT_TRUE(m_window.navigator().openDetails(item));
        auto *page = qobject_cast<FilmDetailModel *>(m_window.top()->property("film").value<QObject *>());
        // The null check comes first, so a page of another type fails the expectation instead of
        // being dereferenced. The page is returned even after a failure or a timeout, which is why
        // callers assert on it.
        EXPECT_TRUE(page && QTest::qWaitFor([&] { return !page->loading(); }, 10000));
        return page;
    }
    QQuickItem *part(const QString &name) { return findItem(m_window.top(), name); }
    QString text(const QString &name)
    {
        QQuickItem *found = part(name);
        // A hidden or absent item reads as an empty string, so comparing with "" also passes when
        // the item is not on the page.
        return found ? found->property("text").toString() : QString();
    }

    qint64 m_now = 1'000'000;
    // The lambda is called on the spot: it lets a default set of options be changed inside the
    // member's initialiser.
    test::InProcessProvider m_provider{[] {
        testprovider::ServerOptions options;
        options.catalog = {4, 6, 3, 5, true};
        return options;
    }()};
    test::UiAppState m_ui;
    std::unique_ptr<SettingsState> m_settings = std::make_unique<SettingsState>(m_ui.prefsHandle(), m_ui.keysHandle());
    test::StackWindow m_window;
};

} // namespace

TEST_F(FilmPage, ButtonsFollowThePositionTheSettingAndTheMark)
{
    struct Case {
        const char *label;
        bool stored;
        bool autoResume;
        bool watched;
        QStringList first;
    };
    // A stored place gives three leading buttons, and the setting decides whether resuming or
    // starting from the beginning comes first. 12 min 34 s is shown as "12:34". Without a place
    // there are two, and the watched mark turns "Play" into "Watch again".
    const Case cases[] = {
        {"resume on", true, true, false, {"Resume 12:34", "Start over", "Play options"}},
        {"resume off", true, false, false, {"Play from start", "Resume 12:34", "Play options"}},
        {"watched, nothing stored", false, true, true, {"Watch again", "Play options"}},
        {"neither", false, true, false, {"Play", "Play options"}},
    };
    for (const Case &c : cases) {
        const MediaItemPtr item = film("The Long Road (2019)");
        // The state lives through all rounds, so each one first wipes the place and sets the mark
        // both ways. Otherwise the places of the first two cases would still be there in the
        // third.
        state().clearPositions();
        state().setWatched({item}, c.watched);
        if (c.stored)
            state().savePosition(*item, 12min + 34s, 100min, true);
        m_settings->set("autoResume", c.autoResume);
        FilmDetailModel *page = push(item);
        ASSERT_TRUE(page) << c.label;
        // Compares as many leading buttons as the case lists; the list and mark buttons behind
        // them are left to the next test.
        EXPECT_EQ(labels(*page).mid(0, int(c.first.size())), c.first) << c.label;
        EXPECT_EQ(page->buttonList().front().id, "play") << c.label;
        QQuickItem *first = nullptr;
        // Focus may arrive after loading has ended, so this waits for it. The predicate also
        // stores the item it found, which stays null if the button never appears; hence the
        // assertion that follows.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                first = part("detail_play");
                return first && first->hasActiveFocus();
            },
            5000))
            << c.label << ": the filled button takes the focus";
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->property("filled").toBool()) << c.label;
        EXPECT_EQ(first->property("text").toString(), c.first.front()) << c.label;
        for (const auto &button : page->buttonList())
            EXPECT_EQ(button.filled, button.id == "play") << c.label << " " << button.id.toStdString();
        // Escape leaves the page, and the wait for depth 1 makes the next round start from the
        // bottom of the stack again.
        QTest::keyClick(&m_window.view(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.depth() == 1; }, 5000));
    }
}

TEST_F(FilmPage, MarksAndListsChangeTheLabelsInPlace)
{
    const MediaItemPtr item = film("The Long Road (2019)");
    FilmDetailModel *page = push(item);
    ASSERT_TRUE(page);
    EXPECT_EQ(labels(*page), (QStringList{"Play", "Play options", "My list", "Collection", "Mark watched"}))
        << "no trailer button without a trailer key";
    // Two changes go through the page's own buttons and the collection goes straight to the state,
    // so the labels have to follow both ways. The number and order of the buttons stay the same.
    page->activate("favorite");
    page->activate("watched");
    ASSERT_TRUE(state().createCollection("Sunday"));
    state().toggleInCollection("Sunday", *item);
    EXPECT_EQ(labels(*page),
              (QStringList{"Watch again", "Play options", "In My list", "In a collection", "Mark not watched"}));
    EXPECT_EQ(text("detail_favorite"), "In My list");
    EXPECT_EQ(m_window.depth(), 2);
}

TEST_F(FilmPage, ChipsComeFromTheDetailsThenTheItem)
{
    MediaItem base;
    base.id = "77";
    base.kind = MediaKind::movie;
    struct Case {
        const char *label;
        QString name;
        QString rating;
        std::function<void(TmdbInfo &)> details; // none: nothing known
        std::optional<QString> language;
        QStringList chips;
    };
    // The case using this also has "720p" in its name and "4.0" as its rating, so both must give
    // way to the details. 128 minutes become "2h 8m", 7.26 rounds to 7.3, a height of 1080 gives
    // "1080p" and two channels give "Stereo".
    const auto rich = [](TmdbInfo &info) {
        info.year = "2019";
        info.runtime = 128;
        info.voteAverage = 7.26;
        info.certification = "PG-13";
        info.tech = TechInfo{};
        info.tech->width = 1920;
        info.tech->height = 1080;
        info.tech->channelCount = 2;
    };
    const Case cases[] = {
        {"all seven, the vote over the provider's rating",
         "Road 720p",
         "4.0",
         rich,
         "en",
         {"2019", "2h 8m", "★ 7.3", "PG-13", "1080p", "Stereo", "English"}},
        {"rating 0", "Road", "0", {}, std::nullopt, {}},
        {"rating 0.0", "Road", "0.0", {}, std::nullopt, {}},
        {"the item's rating while nothing is known", "Road", "6.5", {}, std::nullopt, {"★ 6.5"}},
        {"no technical facts: the name's tag",
         "Road [4K]",
         "",
         [](TmdbInfo &info) { info.runtime = 0; },
         std::nullopt,
         {"4K"}},
        {"a code the table does not know", "Road", "", {}, "xx", {"xx"}},
    };
    for (const Case &c : cases) {
        MediaItem item = base;
        item.name = c.name;
        // An empty string leaves the rating unset, which keeps "no rating" apart from the ratings
        // "0" and "0.0"; those are present but must give no chip either.
        if (!c.rating.isEmpty())
            item.rating = c.rating;
        // Stays null for cases without a details function. The "[4K]" case does pass an object,
        // but one without technical facts and with a running time of 0, so the tag from the name
        // is used and no time is shown.
        std::shared_ptr<TmdbInfo> info;
        if (c.details) {
            info = std::make_shared<TmdbInfo>();
            c.details(*info);
        }
        EXPECT_EQ(filmChips(item, info.get(), c.language), c.chips) << c.label;
    }

    // Through the page's model: the language comes from the film's category.
    auto page = model(film("The Long Road (2019) 1080p"));
    auto info = std::make_shared<TmdbInfo>();
    info->voteAverage = 7.26;
    // With the vote as the one known detail, "1080p" is read from the name. The "(2019)" in the
    // name gives no year chip.
    page->setInfo(info);
    EXPECT_EQ(page->chips(), (QStringList{"★ 7.3", "1080p", "English"}));
}

TEST_F(FilmPage, RemainingTimeInWholeMinutes)
{
    struct Case {
        const char *label;
        std::chrono::milliseconds at;
        qint64 durationMs;
        std::optional<QString> text;
    };
    // The rest is duration minus position, cut down to whole minutes: 3,600,000 - 1,000 ms is 59
    // min 59 s and reads "59 min left". Full hours drop the minutes. Less than a minute, or a
    // duration of 0, gives no text at all.
    const Case cases[] = {
        {"59 min 59 s", 1s, 3'600'000, "59 min left"}, {"65 min", 5min, 4'200'000, "1h 5m left"},
        {"120 min", 10min, 7'800'000, "2h left"},      {"one minute", 1min, 120'000, "1 min left"},
        {"50 s", 10min, 650'000, std::nullopt},        {"no stored duration", 12min, 0, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(remainingText(c.at, c.durationMs), c.text) << c.label;

    const MediaItemPtr item = film("The Long Road (2019)");
    // 77:34 minus 12:34 leaves 65 minutes, so the model and the page both say "1h 5m left".
    state().savePosition(*item, 12min + 34s, 77min + 34s, true);
    FilmDetailModel *page = push(item);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->remaining(), "1h 5m left");
    EXPECT_EQ(text("remaining"), "1h 5m left");
    QQuickItem *stripe = part("detailProgress");
    ASSERT_TRUE(stripe);
    EXPECT_EQ(stripe->width(), 280);
}

TEST_F(FilmPage, TabsWithoutAKeyAndWithoutCompany)
{
    // A film alone in its category, with nothing known beyond the provider's own facts.
    MediaItem lone = *film("The Long Road (2019)");
    // A changed id, name and category cut the copy off from the library: no provider facts, no
    // other copies and no neighbours. Its remaining fields are still those of the real film.
    lone.id = "990001";
    lone.name = "Nobody Else";
    lone.cat = "no-such-category";
    FilmDetailModel *page = push(makeItem(std::move(lone)));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->people().isEmpty());
    page->setTab(1);
    EXPECT_EQ(text("castHint"), "No cast listed. Add a TMDB key in Settings for photos and roles.");
    page->setTab(2);
    EXPECT_EQ(text("nothingSimilar"), "Nothing else in this category.");
    page->setTab(3);
    EXPECT_FALSE(page->hasFile()) << "an unknown id has no provider facts";
    EXPECT_FALSE(part("fileHeading"));
    EXPECT_FALSE(part("copiesHeading"));
    EXPECT_EQ(text("plot"), "") << "the plot is on the Overview tab only";
}

TEST_F(FilmPage, TheFileAndTheOtherCopies)
{
    const MediaItemPtr item = film("The Long Road (2019)");
    auto page = model(item);
    auto info = std::make_shared<TmdbInfo>();
    info->tech = TechInfo{};
    // Codecs, container and language code are put in capitals, 3840 x 2160 reads "4K", six
    // channels read "5.1", and 4500 is divided by 1000 to give "4.5 Mb/s".
    info->tech->videoCodec = "h264";
    info->tech->audioCodec = "aac";
    info->tech->language = "eng";
    info->tech->width = 3840;
    info->tech->height = 2160;
    info->tech->channelCount = 6;
    info->tech->bitrate = 4500;
    info->tech->container = "mkv";
    page->setInfo(info);
    using Rows = std::vector<std::pair<QString, std::optional<QString>>>;
    EXPECT_EQ(
        page->fileRows(),
        (Rows{{"Video", "4K · H264"}, {"Audio", "AAC · 5.1 · ENG"}, {"Bitrate", "4.5 Mb/s"}, {"Container", "MKV"}}));

    auto bare = std::make_shared<TmdbInfo>();
    bare->tech = TechInfo{};
    // Technical facts with one value still make four rows, the unknown ones without a value; 1234
    // rounds to "1.2 Mb/s". No details at all make no rows.
    bare->tech->bitrate = 1234;
    page->setInfo(bare);
    EXPECT_EQ(
        page->fileRows(),
        (Rows{{"Video", std::nullopt}, {"Audio", std::nullopt}, {"Bitrate", "1.2 Mb/s"}, {"Container", std::nullopt}}));
    page->setInfo(nullptr);
    EXPECT_TRUE(page->fileRows().empty());

    // Best quality first; a name without a tag reads "Copy".
    const QVariantList copies = page->copies();
    // The film itself is left out of its copies. The details were just cleared, so this list comes
    // from the library and not from the looked-up facts.
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies[0].toMap().value("title").toString(), "4K");
    EXPECT_EQ(copies[0].toMap().value("subtitle").toString(), "The Long Road (2019) [4K]  ·  EN | Action");
    EXPECT_EQ(copies[1].toMap().value("title").toString(), "1080p");
    // Seen from the 4K copy, the untagged film is one of the others and sorts behind the 1080p
    // one, at index 1.
    auto fromCopy = model(film("The Long Road (2019) [4K]"));
    EXPECT_EQ(fromCopy->copies()[1].toMap().value("title").toString(), "Copy");

    // A tap pushes the copy's own page.
    m_now += 1000;
    ASSERT_TRUE(page->openCopy(0));
    EXPECT_EQ(m_window.depth(), 2);
    EXPECT_EQ(m_window.topPage(), "DetailScreen");
    EXPECT_EQ(m_window.args().value("item").value<MediaItemPtr>(), film("The Long Road (2019) [4K]"));
}

TEST_F(FilmPage, TrailerOpensOneHttpsAddress)
{
    auto page = model(film("The Long Road (2019)"));
    auto launcher = std::make_shared<RecordingLauncher>();
    page->setLauncher(launcher);
    auto info = std::make_shared<TmdbInfo>();
    info->trailer = "road&trailer";
    page->setInfo(info);
    EXPECT_TRUE(labels(*page).contains("Trailer"));
    page->activate("trailer");
    ASSERT_EQ(launcher->opened.size(), 1u);
    EXPECT_EQ(launcher->opened[0].scheme(), "https");
    EXPECT_EQ(launcher->opened[0].path(), "/watch");
    // The "&" in the key must arrive as %26; left as it is, it would end the value of "v" and
    // start a second parameter. Reading the query fully encoded keeps that visible.
    EXPECT_EQ(launcher->opened[0].query(QUrl::FullyEncoded), "v=road%26trailer") << "the key cannot add to the query";
}

TEST_F(FilmPage, WithoutAnAddressNothingPlaysAndNothingIsForgotten)
{
    MediaItem copy = *film("The Long Road (2019)");
    // The copy keeps its id and all else but the address, so it can hold a place while having
    // nothing to play.
    copy.url.reset();
    const MediaItemPtr item = makeItem(std::move(copy));
    state().savePosition(*item, 12min + 34s, 100min, true);
    FilmDetailModel *page = push(item);
    ASSERT_TRUE(page);
    m_now += 1000;
    // Starting over would play from zero. The place must survive when playback cannot begin, so
    // the button still offers 12:34 afterwards.
    page->activate("startOver");
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.notice() == "This item has no stream address."; }, 5000));
    EXPECT_EQ(m_window.depth(), 2);
    EXPECT_EQ(state().resumeFor(*item), std::optional<std::chrono::milliseconds>(12min + 34s));
    EXPECT_EQ(text("detail_play"), "Resume 12:34");
}

TEST_F(FilmPage, TheFocusStaysOnItsButtonWhileButtonsChange)
{
    const MediaItemPtr item = film("The Long Road (2019)");
    state().savePosition(*item, 12min + 34s, 100min, true);
    FilmDetailModel *page = push(item);
    ASSERT_TRUE(page);
    QQuickItem *favorite = part("detail_favorite");
    ASSERT_TRUE(favorite);
    favorite->forceActiveFocus();
    QTest::keyClick(&m_window.view(), Qt::Key_Return);
    EXPECT_TRUE(state().lists().isFavorite(*item));
    EXPECT_EQ(text("detail_favorite"), "In My list");
    // The button is looked up again instead of using the earlier pointer, since changed buttons
    // may be new items.
    EXPECT_TRUE(part("detail_favorite")->hasActiveFocus()) << "a new label, the same button";

    // One button fewer: the focus finds its button again.
    state().removePosition(*item);
    // Without a place, three leading buttons become two and "My list" moves from index 3 to 2.
    // Focus kept by position would land on the collection button, so it has to follow the button
    // itself.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return part("detail_favorite") && part("detail_favorite")->hasActiveFocus(); }, 3000));
    EXPECT_EQ(text("detail_play"), "Play");
}
