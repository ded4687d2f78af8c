// The pages of the user's lists over a real library from the test provider: My list and the
// collections with their order, chips, title sheets and names; the collections list and one
// collection's page; the edited channels. Dialogs are answered on the window, as a user does.
#include "screens/lists/collections_screen.h"
#include "screens/lists/edited_channels_screen.h"
#include "screens/lists/my_lists_screen.h"

#include "services/catalog/search.h"
#include "support/media_builders.h"
#include "support/popup_scene.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

// Reduces a sheet to its entries' values in their order, so a test can compare it with a plain
// list; a sheet without entries gives an empty list.
QStringList valuesOf(const std::vector<TitleMenuEntry> &entries)
{
    QStringList out;
    for (const TitleMenuEntry &entry : entries)
        out << entry.value;
    return out;
}

// Fixture that loads the library and opens pages in a real window. A test takes the model from the
// page on top, acts on it or on the open dialog, and then compares three things: what the model
// shows, what the state stores and the notice in the window. Model pointers belong to their page
// and hold only while that page is on the stack.
class ListsWithProvider : public test::UiLibraryFixture
{
protected:
    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        load();
    }

    // The model of the page on top.
    template<typename Model>
    Model *topModel(const char *property)
    {
        // Gives null when no page is on top, when the property is not set or when it holds another
        // type, so tests assert the pointer before using it.
        QQuickItem *top = m_window.top();
        return top ? qobject_cast<Model *>(top->property(property).value<QObject *>()) : nullptr;
    }
    MyListsModel *openMyLists()
    {
        // EXPECT and not ASSERT, as ASSERT cannot be used in a function that returns a value. If
        // the page does not open, the failure is recorded here and the caller's own assert on the
        // pointer ends the test.
        EXPECT_TRUE(m_window.navigator().openMyLists());
        EXPECT_TRUE(m_window.pageReaches(QStringLiteral("MyListsScreen")));
        return topModel<MyListsModel>("lists");
    }

    // A shown channel with merged copies, and one of its copies.
    std::pair<MediaItemPtr, MediaItemPtr> mergedChannel()
    {
        // Takes the first shown channel that has alternates, and the first of those. With no
        // merged channel the pair holds two nulls, which the caller must check.
        for (const MediaItemPtr &item : *state().views().shown()->live)
            if (const MediaList copies = state().views().alternatesFor(*item); !copies.empty())
                return {item, copies.front()};
        return {};
    }

    QQuickItem *find(const QString &name) { return test::findItem(m_window.view().contentItem(), name); }
    // Waits for the dialog's button, then presses it.
    void press(const QString &name)
    {
        // The button is looked up on every poll, as the dialog may not have been built at the
        // first one. It must also be visible before its `clicked` signal is raised directly,
        // without a mouse event.
        QQuickItem *button = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                button = find(name);
                return button && button->isVisible();
            },
            5000))
            << name.toStdString();
        QMetaObject::invokeMethod(button, "clicked");
    }
    // Answers the open name dialog.
    void answerName(const QString &text)
    {
        // The field must be there before it is filled in, and gone before this returns. Without
        // the second wait a following dialog could be confused with the one still closing. The
        // dialog also closes on a name that is then refused, so this works for both outcomes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return find(QStringLiteral("nameField")) != nullptr; }, 5000));
        QQuickItem *field = find(QStringLiteral("nameField"));
        field->setProperty("text", text);
        press(QStringLiteral("save"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return find(QStringLiteral("nameField")) == nullptr; }, 5000));
    }

    test::StackWindow m_window{states()};
};

} // namespace

TEST_F(ListsWithProvider, MyListKeepsMissingTitlesInPlaceAndOffersOnlyTheMovesThatApply)
{
    const MediaList &films = *state().views().shown()->movies;
    ASSERT_GE(films.size(), 2U);
    const MediaItemPtr a = films[0];
    // Built by hand and absent from the provider's library: its key is stored between the other
    // two, but there is no title to show for it.
    const MediaItemPtr b = test::film(QStringLiteral("gone"), QStringLiteral("Gone"));
    const MediaItemPtr c = films[1];
    for (const MediaItemPtr &item : {a, b, c})
        state().toggleFavorite(*item);

    MyListsModel *lists = openMyLists();
    ASSERT_TRUE(lists);
    // The chip counts the titles that are shown, so it says 2 although three keys are stored.
    EXPECT_EQ(lists->chips().front(), QStringLiteral("My list  2"));
    EXPECT_EQ(lists->titles(), MediaList({a, c}));

    // Indexes count shown titles: A is 0, C is 1, and 2 is past the end even with three keys
    // stored. A has nothing shown before it and so no "top" or "earlier"; C has nothing after it
    // and so no "later". From A to Z a position means nothing in the stored order, so only the
    // removal is left.
    const struct {
        const char *label;
        bool alphabetical;
        int index;
        QStringList values;
    } sheets[] = {
        {"first of the stored order", false, 0, {"later", "remove"}},
        {"last of the stored order", false, 1, {"top", "earlier", "remove"}},
        {"A to Z, first", true, 0, {"remove"}},
        {"A to Z, last", true, 1, {"remove"}},
        {"past the end", false, 2, {}},
    };
    for (const auto &sheet : sheets) {
        lists->setAlphabetical(sheet.alphabetical);
        EXPECT_EQ(valuesOf(lists->menuEntries(sheet.index)), sheet.values) << sheet.label;
    }
    // The moves below work on the stored order, and the last case of the table is no reason to
    // rely on it.
    lists->setAlphabetical(false);
    EXPECT_EQ(lists->menuEntries(0).back().text, QStringLiteral("Remove from My list"));

    // A moves behind the next shown title, not merely behind the next key. From A, B, C the result
    // is B, C, A; a swap with the neighbouring key would give B, A, C and change nothing on the
    // page.
    ASSERT_TRUE(lists->act(0, QStringLiteral("later")));
    EXPECT_EQ(state().lists().favorites(), QStringList({b->key(), c->key(), a->key()})) << "B keeps its place";
    EXPECT_EQ(lists->titles(), MediaList({c, a}));
    // A is now the second shown title, hence index 1. It goes to the front of all stored keys,
    // which turns B, C, A back into A, B, C.
    ASSERT_TRUE(lists->act(1, QStringLiteral("top")));
    EXPECT_EQ(state().lists().favorites(), QStringList({a->key(), b->key(), c->key()})) << "ahead of B too";

    // A to Z is a sorted copy; the stored order stays.
    lists->setAlphabetical(true);
    MediaList sorted{a, c};
    // The expected order is worked out here from the names the provider happens to give, compared
    // in the normalized form used for search.
    std::sort(sorted.begin(), sorted.end(), [](const MediaItemPtr &x, const MediaItemPtr &y) {
        return normalizeSearch(x->name) < normalizeSearch(y->name);
    });
    EXPECT_EQ(lists->titles(), sorted);
    EXPECT_EQ(state().lists().favorites(), QStringList({a->key(), b->key(), c->key()}));
}

TEST_F(ListsWithProvider, ListsSavedThroughAMergedCopyShowItsChannelOnceAndLetItGo)
{
    const auto [kept, copy] = mergedChannel();
    ASSERT_TRUE(kept) << "the provider lists duplicate channels";
    // As when the copy led: its key is the one stored.
    state().toggleFavorite(*copy);
    ASSERT_TRUE(state().createCollection(QStringLiteral("News")));
    state().toggleInCollection(QStringLiteral("News"), *copy);

    MyListsModel *lists = openMyLists();
    ASSERT_TRUE(lists);
    // The stored key is the copy's, yet both lists count one title and show the channel the copy
    // was merged into.
    EXPECT_EQ(lists->chips(), QStringList({"My list  1", "News  1"}));
    EXPECT_EQ(lists->titles(), MediaList({kept}));
    EXPECT_EQ(lists->queue(), MediaList({kept}));
    // The removal starts from the shown channel and has to reach the key of its copy. If it looked
    // only for the shown channel's own key, the stored entry would remain.
    ASSERT_TRUE(lists->act(0, QStringLiteral("remove")));
    EXPECT_TRUE(state().lists().favorites().isEmpty());
    EXPECT_FALSE(state().lists().isFavorite(*kept));

    // The collection's page: a long press takes it out, with its notice.
    ASSERT_TRUE(m_window.navigator().openCollection(QStringLiteral("News")));
    ASSERT_TRUE(m_window.pageReaches(QStringLiteral("CollectionScreen")));
    auto *page = topModel<CollectionModel>("collection");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titles(), MediaList({kept}));
    ASSERT_TRUE(page->removeAt(m_window.top(), 0));
    // Only the key is gone; the collection itself is still there, which is why the first entry can
    // be read.
    EXPECT_TRUE(state().lists().collections().front().second.isEmpty());
    EXPECT_EQ(m_window.notice(), "Removed \"" + kept->name + "\" from News");
    EXPECT_EQ(page->count(), 0);
}

TEST_F(ListsWithProvider, MyListsNamesRenamesAndFallsBackToMyList)
{
    MyListsModel *lists = openMyLists();
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->title(), QStringLiteral("My lists"));

    // New list through the bar's button and the name dialog.
    lists->newList(m_window.top());
    answerName(QStringLiteral("Kids"));
    // The dialog has closed by now, but the new list may be shown a moment later, so the test
    // waits for the model.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lists->shownCollection() == QStringLiteral("Kids"); }, 5000));
    EXPECT_EQ(lists->title(), QStringLiteral("Kids"));
    // Chip 0 is My list, so the first collection is chip 1.
    EXPECT_EQ(lists->chip(), 1);
    EXPECT_EQ(lists->emptyText(),
              QStringLiteral("Nothing here yet. Open a movie or series and choose Add to collection."));
    // Names are compared without regard to case: "kids" clashes with "Kids". The refusal comes as
    // a notice and the list of names stays as it was.
    lists->newList(m_window.top());
    answerName(QStringLiteral("kids"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_window.notice().isEmpty(); }, 5000));
    EXPECT_EQ(m_window.notice(), QStringLiteral("That name is taken."));
    EXPECT_EQ(state().collectionNames(), QStringList({"Kids"}));

    // An empty optional means the name was accepted; otherwise the result is the text to show the
    // user.
    ASSERT_EQ(lists->createNamed(QStringLiteral("Films")), std::nullopt);
    // Creating a list also shows it, so Kids has to be chosen again before it can be renamed.
    lists->choose(1);
    EXPECT_EQ(lists->renameTo(QStringLiteral("Kids")), std::nullopt) << "unchanged: nothing";
    EXPECT_EQ(state().collectionNames(), QStringList({"Kids", "Films"}));
    // "films" belongs to another list and is refused. "kids" differs from the shown list's own
    // name in case only and is accepted. A rename puts the list last, so Kids, Films becomes
    // Films, kids.
    EXPECT_EQ(lists->renameTo(QStringLiteral("films")), QStringLiteral("That name is taken."));
    EXPECT_EQ(lists->renameTo(QStringLiteral("kids")), std::nullopt);
    EXPECT_EQ(state().collectionNames(), QStringList({"Films", "kids"}));
    EXPECT_EQ(lists->chip(), 2) << "the renamed list stays shown, as the last chip";

    // A title of it, then its removal through the sheet's entry.
    const MediaItemPtr film = state().views().shown()->movies->front();
    state().toggleInCollection(QStringLiteral("kids"), *film);
    EXPECT_EQ(lists->chips().back(), QStringLiteral("kids  1"));
    EXPECT_EQ(lists->menuEntries(0).back().text, QStringLiteral("Remove from kids"));
    ASSERT_TRUE(lists->act(0, QStringLiteral("remove")));
    EXPECT_EQ(lists->count(), 0);
    // Taking out the last title does not delete the collection.
    EXPECT_EQ(state().collectionNames(), QStringList({"Films", "kids"})) << "the list stays, empty";

    // Deleted elsewhere: My list on the next rebuild.
    state().deleteCollection(QStringLiteral("Films"));
    lists->choose(1);
    EXPECT_EQ(lists->shownCollection(), QStringLiteral("kids"));
    state().deleteCollection(QStringLiteral("kids"));
    EXPECT_EQ(lists->shownCollection(), std::nullopt);
    EXPECT_EQ(lists->chip(), 0);

    // Deleted here, after the question.
    ASSERT_EQ(lists->createNamed(QStringLiteral("Later")), std::nullopt);
    lists->deleteList(m_window.top());
    press(QStringLiteral("action"));
    // The deletion follows the answer to the dialog, so the names are polled and not read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().collectionNames().isEmpty(); }, 5000));
    EXPECT_EQ(lists->shownCollection(), std::nullopt);
    EXPECT_EQ(lists->title(), QStringLiteral("My lists"));
}

TEST_F(ListsWithProvider, CollectionsCountWhatIsShownAndRenameEvenUnchanged)
{
    ASSERT_TRUE(m_window.navigator().openCollections());
    ASSERT_TRUE(m_window.pageReaches(QStringLiteral("CollectionsScreen")));
    auto *collections = topModel<CollectionsModel>("collections");
    ASSERT_TRUE(collections);
    EXPECT_TRUE(collections->empty());

    ASSERT_EQ(collections->createNamed(QStringLiteral("Kids")), std::nullopt);
    ASSERT_EQ(collections->createNamed(QStringLiteral("Films")), std::nullopt);
    EXPECT_EQ(collections->createNamed(QStringLiteral("kids")), QStringLiteral("That name is taken."));
    // "KIDS" is held by another collection in a different case, so the rename of Films fails. The
    // next call changes only the case of a collection's own name, which is allowed.
    EXPECT_EQ(collections->renameTo(QStringLiteral("Films"), QStringLiteral("KIDS")),
              QStringLiteral("That name is taken."));
    EXPECT_EQ(collections->renameTo(QStringLiteral("Kids"), QStringLiteral("kids")), std::nullopt);
    EXPECT_EQ(state().collectionNames(), QStringList({"Films", "kids"}));
    // Here the same name is still written again and moves the collection to the end, unlike on the
    // My lists page, where an unchanged name does nothing. The rows read below depend on it: Films
    // is now row 1.
    EXPECT_EQ(collections->renameTo(QStringLiteral("Films"), QStringLiteral("Films")), std::nullopt);
    EXPECT_EQ(state().collectionNames(), QStringList({"kids", "Films"})) << "unchanged, still moved last";

    // Five keys, three of them shown.
    const MediaList &films = *state().views().shown()->movies;
    // The two missing films share a name but have different keys, so both count as saved. They
    // stand between the shown films, so that positions on the page and positions among the keys
    // differ.
    for (const MediaItemPtr &item :
         {films[0], test::film("gone1", "Gone"), films[1], test::film("gone2", "Gone"), films[2]})
        state().toggleInCollection(QStringLiteral("Films"), *item);
    const auto rows = collections->rowList();
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[1].subtitle, QStringLiteral("3 here \u00b7 5 saved"));

    ASSERT_TRUE(collections->open(QStringLiteral("Films")));
    ASSERT_TRUE(m_window.pageReaches(QStringLiteral("CollectionScreen")));
    auto *page = topModel<CollectionModel>("collection");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->count(), 3);
    // Index 1 counts shown titles and therefore means the second film. Among the stored keys
    // position 1 is a missing film, which must stay: the row then reads 2 here and 4 saved.
    ASSERT_TRUE(page->removeAt(m_window.top(), 1));
    EXPECT_EQ(m_window.notice(), "Removed \"" + films[1]->name + "\" from Films");
    EXPECT_EQ(page->titles(), MediaList({films[0], films[2]}));
    // The collections page lies under the one just opened, so its model is still valid and counts
    // the removal.
    EXPECT_EQ(collections->rowList()[1].subtitle, QStringLiteral("2 here \u00b7 4 saved"));

    // Deleted from the list page after the question: the collection page left open shows nothing.
    collections->remove(m_window.top(), QStringLiteral("Films"));
    press(QStringLiteral("action"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().collectionNames() == QStringList({"kids"}); }, 5000));
    // The page's model outlives its collection and must cope with a name that no longer exists: it
    // gives an empty list.
    EXPECT_EQ(page->count(), 0);
}

TEST_F(ListsWithProvider, EditedChannelsListPinsFirstAndUndoThemTogether)
{
    // Copied because the edits below rebuild the shown catalog; the references to its first
    // channels stay valid as long as this list does.
    const MediaList live = *state().views().shown()->live;
    ASSERT_GE(live.size(), 4U);
    const MediaItemPtr &first = live[0];
    const MediaItemPtr &second = live[1];
    const MediaItemPtr &hidden = live[2];
    // This channel is not in the library. An edit made for it is still listed, with its key in
    // place of a name, so that the user can undo it.
    const MediaItemPtr gone = test::channel(QStringLiteral("gone"), QStringLiteral("Gone TV"));
    ASSERT_TRUE(m_window.navigator().openEditedChannels());
    ASSERT_TRUE(m_window.pageReaches(QStringLiteral("EditedChannelsScreen")));
    auto *edits = topModel<EditedChannelsModel>("edits");
    ASSERT_TRUE(edits);
    EXPECT_TRUE(edits->empty());
    EXPECT_FALSE(find(QStringLiteral("undoAll"))->isVisible());

    // Hidden first on purpose: it must still come last in the rows, after the pins.
    state().editing().hideChannel(*hidden);
    state().editing().pinChannel(*first);
    state().editing().renameChannel(*first, QStringLiteral("Mine"));
    state().editing().pinChannel(*second);
    state().editing().pinChannel(*gone);
    const auto rows = edits->rowList();
    ASSERT_EQ(rows.size(), 4U);
    // A pin can move up unless it is the first and down unless it is the last, so pin 2 of 3 can
    // do both and the hidden channel neither. One status line joins several edits: the pin's place
    // and the former name of the first channel.
    const struct {
        QString key;
        QString icon;
        QString name;
        QString status;
        bool up;
        bool down;
    } expected[] = {
        {first->key(), "push_pin", "Mine", "Pinned (1)  \u00b7  Was \"" + first->name + "\"", false, true},
        {second->key(), "push_pin", second->name, "Pinned (2)", true, true},
        {gone->key(), "push_pin", gone->key(), "Pinned (3)", true, false},
        {hidden->key(), "visibility_off", hidden->name, "Hidden", false, false},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].key, expected[i].key) << i;
        EXPECT_EQ(rows[i].icon, expected[i].icon) << i;
        EXPECT_EQ(rows[i].name, expected[i].name) << i;
        EXPECT_EQ(rows[i].status, expected[i].status) << i;
        EXPECT_EQ(rows[i].up, expected[i].up) << i;
        EXPECT_EQ(rows[i].down, expected[i].down) << i;
    }

    // Each change builds what is shown once more, however often the page reads it.
    const int builds = state().views().builds();
    // First, second, gone becomes second, first, gone.
    edits->moveDown(first->key());
    (void)edits->rows();
    (void)edits->rows();
    EXPECT_EQ(state().views().builds(), builds + 1);
    EXPECT_EQ(state().lists().channelEdits().pins(), QStringList({second->key(), first->key(), gone->key()}));
    // One undo drops both edits of the channel, its pin and its name, and costs a single build.
    // Three rows remain of the four.
    edits->undo(first->key());
    (void)edits->rows();
    EXPECT_EQ(state().views().builds(), builds + 2);
    EXPECT_EQ(edits->keys(), QStringList({second->key(), gone->key(), hidden->key()}));
    EXPECT_EQ(state().views().byKey(first->key())->name, first->name) << "its provider's name again";

    // Undo all asks first; cancelling keeps everything.
    EXPECT_TRUE(find(QStringLiteral("undoAll"))->isVisible());
    edits->undoAll(m_window.top());
    press(QStringLiteral("cancel"));
    // The closing dialog must be gone before the question is asked again, or the next press could
    // find the old dialog's button.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(QStringLiteral("action")) == nullptr; }, 5000));
    EXPECT_EQ(edits->keys().size(), 3);
    edits->undoAll(m_window.top());
    press(QStringLiteral("action"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return edits->empty(); }, 5000));
    // With no edits left the button hides again, as it was before the first edit.
    EXPECT_FALSE(find(QStringLiteral("undoAll"))->isVisible());
}
