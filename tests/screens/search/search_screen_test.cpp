// The search tab's model over a real library from the test provider: the recent panel, the
// "Nothing matched" message, filters and their count, sections and their queues, the three
// moments a search is remembered, and that an unchanged signature searches nothing. The window
// tests drive the real screen: a scripted voice text, and a long press on a result.
#include "screens/search/search_screen.h"

#include "engine_states.h"
#include "l10n/l10n.h"
#include "support/popup_scene.h"
#include "support/scripted_voice_input.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"
#include "widgets/voice_search.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

constexpr const char *kSearchRoot = "import QtQuick\nimport QtQuick.Controls\nimport Brintle\n"
                                    "Item {\n"
                                    "  id: root\n"
                                    "  required property QtObject app\n"
                                    "  required property QtObject settings\n"
                                    "  StackView { objectName: \"stack\"; anchors.fill: parent\n"
                                    "    initialItem: SearchScreen { appState: root.app; settings: root.settings } }\n"
                                    "  PopupLayer { anchors.fill: parent }\n"
                                    "  NoticeLayer { anchors.fill: parent }\n"
                                    "}\n";

class SearchWithProvider : public test::UiLibraryFixture
{
protected:
    SearchWithProvider() : UiLibraryFixture({.live = 40, .movies = 60, .series = 12, .seed = 5}) {}

    std::unique_ptr<SearchModel> model()
    {
        auto out = std::make_unique<SearchModel>();
        out->setSettings(&m_settings);
        out->setAppState(&state());
        return out;
    }

    // A word of a channel's name that finds channels and films alike.
    static QString sharedWord(SearchModel &search, const Catalog &shown)
    {
        for (const MediaItemPtr &channel : *shown.live) {
            for (const QString &word : normalizeSearch(channel->name).split(QLatin1Char(' '))) {
                if (word.size() < 3)
                    continue;
                search.setQuery(word);
                if (!search.section(0).empty() && !search.section(1).empty())
                    return word;
            }
        }
        return {};
    }
};

} // namespace

TEST_F(SearchWithProvider, RecentPanelNoMatchAndSections)
{
    load();
    const auto search = model();
    struct Case {
        const char *query;
        bool recent;
    };
    for (const Case c : {Case{"a", true}, Case{"  ", true}, Case{" b ", true}, Case{"", true}, Case{"ab", false}}) {
        search->setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(search->showRecent(), c.recent) << c.query;
        if (c.recent) {
            EXPECT_FALSE(search->noMatch()) << "the recent panel, never the message: " << c.query;
        }
    }

    // Two characters that normalise to one: the message, not the recent panel.
    search->setQuery(QStringLiteral("a."));
    EXPECT_FALSE(search->showRecent());
    EXPECT_TRUE(search->noMatch());
    EXPECT_EQ(search->noMatchText(), QStringLiteral("Nothing matched \"a.\"."));
    search->chooseKind(1);
    EXPECT_EQ(search->noMatchText(), QStringLiteral("Nothing matched \"a.\" with these filters."));
    search->chooseKind(0);

    const QString word = sharedWord(*search, *state().views().shown());
    ASSERT_FALSE(word.isEmpty());
    // Sections in kind order, each in result order, with English headers and counts.
    MediaList joined;
    for (int s = 0; s < SearchModel::kSections; ++s)
        joined.insert(joined.end(), search->section(s).begin(), search->section(s).end());
    MediaList byKind = search->results();
    std::stable_sort(byKind.begin(), byKind.end(),
                     [](const MediaItemPtr &a, const MediaItemPtr &b) { return a->kind < b->kind; });
    EXPECT_EQ(joined, byKind);
    EXPECT_EQ(search->header(0), QStringLiteral("Channels  \u00b7  %1").arg(search->section(0).size()));
    EXPECT_EQ(search->header(1), QStringLiteral("Movies  \u00b7  %1").arg(search->section(1).size()));
    const QVariantList rows = search->rows(1000);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.front().toMap().value(QStringLiteral("header")).toString(), search->header(0));
    int tiles = 0;
    for (const QVariant &row : rows)
        tiles += row.toMap().value(QStringLiteral("count")).toInt();
    EXPECT_EQ(tiles, static_cast<int>(search->results().size()));
}

TEST_F(SearchWithProvider, CategoryLanguagesAndTheFilterCount)
{
    load();
    const auto search = model();
    EXPECT_EQ(search->filterLabel(), QStringLiteral("Filters"));
    EXPECT_TRUE(search->categoryChips().isEmpty()) << "every kind: the hint stands in place";
    const QString word = sharedWord(*search, *state().views().shown());
    ASSERT_FALSE(word.isEmpty());

    // Channels, a category, one more letter: back to any category.
    search->chooseKind(1);
    ASSERT_GE(search->categoryChips().size(), 3);
    EXPECT_EQ(search->categoryChips().front(), QStringLiteral("Any category"));
    EXPECT_LE(search->categoryChips().size(), SearchModel::kCategoryChips + 1);
    search->chooseCategory(2);
    EXPECT_EQ(search->categoryChip(), 2);
    EXPECT_EQ(search->filterLabel(), QStringLiteral("Filters (1)"));
    for (const MediaItemPtr &item : search->results())
        EXPECT_EQ(state().views().liveCategoryName(*item), search->categoryChips().at(2));
    search->setQuery(word + QStringLiteral("x"));
    EXPECT_EQ(search->categoryIndex(), 0);
    EXPECT_EQ(search->categoryChip(), 0);
    search->setQuery(word);

    // A language chosen under Movies keeps filtering under Series, and counts once.
    search->chooseKind(2);
    ASSERT_FALSE(search->languageChips().empty());
    const LanguageChip chosen = search->languageChips().front();
    search->toggleLanguage(chosen.code);
    search->chooseKind(3);
    EXPECT_TRUE(search->chosenLanguages().contains(chosen.code));
    EXPECT_EQ(search->filterCount(), 1);
    search->chooseSort(1);
    EXPECT_EQ(search->filterLabel(), QStringLiteral("Filters (2)"));
    for (const MediaItemPtr &item : search->results())
        EXPECT_EQ(languageCodeOf(item, state().views().vodCategoryName(*item)), chosen.code)
            << item->name.toStdString();

    // The counted label stays English in Spanish; the plain one is translated.
    ASSERT_TRUE(L10n::use(QStringLiteral("es")));
    EXPECT_EQ(search->filterLabel(), QStringLiteral("Filters (2)"));
    EXPECT_NE(search->kindLabels().at(1), QStringLiteral("Channels"));
    if (!search->section(2).empty()) {
        EXPECT_TRUE(search->header(2).startsWith(QStringLiteral("Series  \u00b7  ")));
    }
    ASSERT_TRUE(L10n::use(QStringLiteral("en")));

    // The strip of every kind sums a language's counts over the three lists.
    search->chooseKind(0);
    int sum = 0;
    for (const QString &scope : {QStringLiteral("live"), QStringLiteral("movie"), QStringLiteral("series")})
        for (const auto &[language, count] : state().views().languagesFor(scope))
            if (language->code == chosen.code)
                sum += count;
    const auto strip = search->languageChips();
    const auto found =
        std::find_if(strip.begin(), strip.end(), [&](const LanguageChip &c) { return c.code == chosen.code; });
    ASSERT_NE(found, strip.end());
    EXPECT_EQ(found->count, sum);
    EXPECT_LE(strip.size(), 24U);
    EXPECT_TRUE(search->categoryChips().isEmpty());
}

TEST_F(SearchWithProvider, LanguageStripKeepsFirstAppearanceAndSums)
{
    const Language *en = languageByCode(QStringLiteral("en"));
    const Language *fr = languageByCode(QStringLiteral("fr"));
    const Language *de = languageByCode(QStringLiteral("de"));
    const std::map<QString, std::vector<std::pair<const Language *, int>>> lists{
        {QStringLiteral("live"), {{fr, 5}, {en, 2}}},
        {QStringLiteral("movie"), {{en, 9}, {de, 1}}},
        {QStringLiteral("series"), {{de, 4}}},
    };
    const LanguagesOfScope of = [&](const QString &scope) -> const auto & { return lists.at(scope); };
    const std::vector<LanguageChip> all = languageStrip(0, of);
    ASSERT_EQ(all.size(), 3U);
    EXPECT_EQ(all[0].code, QStringLiteral("fr"));
    EXPECT_EQ(all[1].count, 11);
    EXPECT_EQ(all[2].count, 5);
    const std::vector<LanguageChip> films = languageStrip(2, of);
    ASSERT_EQ(films.size(), 2U);
    EXPECT_EQ(films[0].count, 9);
    EXPECT_EQ(languageStrip(0, of, 2).size(), 2U);
}

TEST_F(SearchWithProvider, OneSearchPerSignatureAndANewSearchForANewCatalog)
{
    load();
    const auto search = model();
    const QString word = sharedWord(*search, *state().views().shown());
    ASSERT_FALSE(word.isEmpty());
    const int searched = search->searchCount();
    const int rows = search->rowsRevision();
    // The same signature again, and changes the signature ignores: no search, and the list
    // keeps its rows (and so its place).
    search->setQuery(word);
    state().markWatched(state().views().shown()->movies->front());
    search->toggleFilters();
    EXPECT_EQ(search->searchCount(), searched);
    EXPECT_EQ(search->rowsRevision(), rows);
    // A favourite more changes the count in the signature.
    state().toggleFavorite(*state().views().shown()->movies->front());
    EXPECT_EQ(search->searchCount(), searched + 1);
    // A new shown catalog, same signature.
    m_settings.set(QStringLiteral("sortAz"), !m_settings.sortAz());
    EXPECT_EQ(search->searchCount(), searched + 2);
    search->setQuery(word + QStringLiteral(" "));
    EXPECT_EQ(search->searchCount(), searched + 3) << "the untrimmed query is part of the signature";
}

TEST_F(SearchWithProvider, OfflineMarksQueuesAndRememberedSearches)
{
    // The first channel and the first film are marked dead for the source.
    m_ui.prefsHandle()->setString(QStringLiteral("deadStreams"),
                                  QStringLiteral(R"({"TV":{"dead":["live:1","movie:41"],"n":40}})"));
    m_settings.set(QStringLiteral("watchPage"), false);
    load();
    const auto search = model();
    const MediaItemPtr film = state().views().byKey(QStringLiteral("movie:41"));
    const MediaItemPtr channel = state().views().byKey(QStringLiteral("live:1"));
    ASSERT_TRUE(film && channel);
    ASSERT_TRUE(state().views().isDead(*film));
    for (const auto &[item, section, offline] : {std::tuple{film, 1, false}, std::tuple{channel, 0, true}}) {
        search->setQuery(item->name);
        const MediaList &found = search->section(section);
        const auto at = std::find(found.begin(), found.end(), item);
        ASSERT_NE(at, found.end()) << item->name.toStdString();
        EXPECT_EQ(search->isOffline(section, static_cast<int>(at - found.begin())), offline)
            << item->name.toStdString();
    }

    // Submitting remembers; picking a recent search keeps its place; opening a result moves it first.
    const QString word = sharedWord(*search, *state().views().shown());
    search->submit(word);
    search->submit(QStringLiteral("zz top"));
    ASSERT_EQ(state().lists().searches(), (QStringList{QStringLiteral("zz top"), word}));
    search->pickRecent(word);
    EXPECT_EQ(search->query(), word);
    EXPECT_EQ(state().lists().searches().front(), QStringLiteral("zz top"));

    test::StackWindow window;
    window.provide(&state(), &m_settings);
    search->setNavigator(&window.navigator());
    ASSERT_GE(search->section(0).size(), 1U);
    const MediaList channels = search->section(0);
    ASSERT_TRUE(search->open(0, 0));
    EXPECT_EQ(state().lists().searches().front(), word);
    EXPECT_EQ(window.topPage(), QStringLiteral("PlayerScreen"));
    const QVariantList queue = window.args().value(QStringLiteral("queue")).toList();
    ASSERT_EQ(queue.size(), channels.size() >= 2 ? static_cast<qsizetype>(channels.size()) : 0);
    for (qsizetype i = 0; i < queue.size(); ++i)
        EXPECT_EQ(queue.at(i).value<MediaItemPtr>(), channels.at(static_cast<std::size_t>(i)));
    ASSERT_TRUE(search->open(1, 0));
    EXPECT_EQ(window.topPage(), QStringLiteral("DetailScreen"));
    EXPECT_FALSE(window.args().contains(QStringLiteral("queue"))
                 && !window.args().value(QStringLiteral("queue")).toList().isEmpty());

    search->clearRecent();
    EXPECT_TRUE(state().lists().searches().isEmpty());
}

namespace {

class SearchOnScreen : public SearchWithProvider
{
protected:
    void show()
    {
        // The sheets a result opens read the state singletons.
        provideStates(*m_view.engine(), {&state(), &m_settings});
        const QString path = m_dir.filePath(QStringLiteral("Root.qml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kSearchRoot);
        file.close();
        m_view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.setInitialProperties(
            {{QStringLiteral("app"), QVariant::fromValue(static_cast<QObject *>(&state()))},
             {QStringLiteral("settings"), QVariant::fromValue(static_cast<QObject *>(&m_settings))}});
        m_view.setSource(QUrl::fromLocalFile(path));
        ASSERT_NE(m_view.rootObject(), nullptr) << m_view.errors().value(0).toString().toStdString();
        m_view.resize(1280, 800);
        m_view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
        m_screen = test::findItem(m_view.rootObject(), QStringLiteral("searchScreen"));
        ASSERT_TRUE(m_screen);
        m_model = m_screen->property("model").value<SearchModel *>();
        ASSERT_TRUE(m_model);
    }
    QQuickItem *waitFor(const QString &name)
    {
        QQuickItem *found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = test::findItem(m_view.contentItem(), name)) != nullptr; }, 5000);
        return found;
    }
    void click(QQuickItem *item)
    {
        QTest::mouseClick(&m_view, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    QTemporaryDir m_dir;
    QQuickView m_view;
    QQuickItem *m_screen = nullptr;
    SearchModel *m_model = nullptr;
};

} // namespace

TEST_F(SearchOnScreen, AVoiceTextFillsTheFieldAndIsRemembered)
{
    load();
    auto script = std::make_shared<test::Script>();
    const auto saved = makeVoiceInput;
    makeVoiceInput = [script] { return std::unique_ptr<VoiceInput>(std::make_unique<test::ScriptedInput>(script)); };
    show();
    // The results on screen are the likeliest names, then the whole shown catalog.
    const MediaItemPtr last = state().views().shown()->series->back();
    m_model->setQuery(last->name);
    ASSERT_FALSE(m_model->results().empty());
    QQuickItem *clear = waitFor(QStringLiteral("clearButton"));
    ASSERT_TRUE(clear);
    // The buttons' row makes room for Clear at its next layout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clear->isVisible() && clear->width() > 0; }));
    QTest::qWait(200);
    QQuickItem *microphone = waitFor(QStringLiteral("voiceButton"));
    ASSERT_TRUE(microphone);
    click(microphone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return script->onResult != nullptr; }));
    EXPECT_EQ(script->phrases.value(0), m_model->results().front()->name);
    EXPECT_EQ(script->phrases.size(), qsizetype(state().views().shown()->size()));
    EXPECT_TRUE(script->phrases.contains(state().views().shown()->live->front()->name));
    script->say(QStringLiteral("Evening News"), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_model->query() == QStringLiteral("Evening News"); }));
    EXPECT_EQ(state().lists().searches().value(0), QStringLiteral("Evening News"));
    auto *field = qobject_cast<QQuickItem *>(m_screen->property("field").value<QObject *>());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Evening News"));
    auto *editor = field->property("editor").value<QQuickItem *>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->property("cursorPosition").toInt(), 12) << "the caret at the end";
    makeVoiceInput = saved;
}

TEST_F(SearchOnScreen, RecentChipsClearAndALongPressOpensTheItemMenu)
{
    load();
    show();
    const MediaItemPtr film = state().views().shown()->movies->front();
    state().rememberSearch(film->name);
    QQuickItem *chip = waitFor(QStringLiteral("recentChip"));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->property("label").toString(), QStringLiteral("Search ") + film->name);
    click(chip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->query() == film->name; }));
    EXPECT_FALSE(m_model->showRecent());

    // The list follows every rebuild, not only its first showing: Movies alone leaves one section.
    const auto firstHeader = [&](const QString &text) {
        return QTest::qWaitFor(
            [&] {
                QQuickItem *header = test::findItem(m_view.contentItem(), QStringLiteral("sectionHeader"));
                return header && header->isVisible() && header->property("text").toString() == text;
            },
            5000);
    };
    ASSERT_FALSE(sharedWord(*m_model, *state().views().shown()).isEmpty());
    EXPECT_TRUE(firstHeader(m_model->header(0)));
    m_model->chooseKind(2);
    ASSERT_TRUE(m_model->section(0).empty());
    EXPECT_TRUE(firstHeader(m_model->header(1)));
    QQuickItem *tile = waitFor(QStringLiteral("tile"));
    ASSERT_TRUE(tile);
    tile->setProperty("longPressMs", 60);
    const QPoint centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint();
    QTest::mousePress(&m_view, Qt::LeftButton, {}, centre);
    EXPECT_TRUE(waitFor(QStringLiteral("peekName"))) << "a film's long press: the peek sheet";
    QTest::mouseRelease(&m_view, Qt::LeftButton, {}, centre);
    EXPECT_EQ(state().lists().searches().size(), 1) << "a long press remembers nothing";
}
