// The collections sheet and the name dialog on the test display over a real AppState with a test
// provider's library: ticks and counts, new and taken names, and the name field's limit. With
// BRINTLE_SHOT_DIR set the sheet is also saved there.
#include "widgets/collections_sheet.h"

#include "services/diagnostics/detach.h"
#include "state/app_state.h"
#include "support/await_task.h"
#include "support/gl_shots.h"
#include "support/stack_window.h"
#include "support/ui_app_state.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Searches the visual tree depth first and returns the first visible match in child order, or
// null. Because hidden items don't count, a null answer can mean "not created" or "no longer
// shown", and answerDialog relies on that to see the dialog go away.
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

// Runs the name dialog and stores its outcome where the test can poll it. The outer optional stays
// empty until the dialog has ended; the inner one then holds the text, or nothing if the dialog
// was cancelled. The answer is a shared pointer taken by value, so the detached coroutine has its
// own hold on it.
QCoro::Task<> ask(QQuickItem *context, QString initial, std::shared_ptr<std::optional<std::optional<QString>>> answer)
{
    auto asking = askCollectionName(context, std::move(initial));
    *answer = co_await std::move(asking);
}

// Fixture that opens the real sheet in a window and drives it by keys and signals. Members are
// destroyed in reverse order: the window goes before the state it shows, and the state before the
// provider it was loaded from. Keep that order when adding members.
class CollectionsOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::useTheme(UiLayout::marquee, false);
        ASSERT_TRUE(m_provider.started());
        test::awaitTask(m_ui.load(m_provider));
        // The null check has to come first, as the movie list is read through the same pointer; a
        // non-empty list is what makes front() below valid.
        ASSERT_TRUE(state().views().shown() && !state().views().shown()->movies->empty());
        m_film = state().views().shown()->movies->front();
    }

    AppState &state() { return m_ui.state(); }
    QQuickItem *part(const QString &name) { return findItem(m_window.view().contentItem(), name); }

    // Starts the sheet without waiting for it to end, then hands back the model that its body
    // exposes as the "sheet" property. Returns null if the body doesn't show within ten seconds,
    // so callers assert on the result before using it.
    CollectionsSheetModel *open()
    {
        // Each opening gets a flag of its own; a coroutine still running from an earlier opening
        // keeps and sets the old one.
        m_closed = std::make_shared<bool>(false);
        // The lambda captures nothing on purpose. Parameters are copied into the coroutine frame,
        // while captures would live in the closure, which is gone once open() returns and the
        // sheet is still showing.
        auto run = [](std::shared_ptr<bool> closed, QQuickItem *context, MediaItemPtr item,
                      AppState *state) -> QCoro::Task<> {
            auto showing = showCollectionsSheet(context, std::move(item), state);
            co_await std::move(showing);
            *closed = true;
        };
        detach(run(m_closed, m_window.page(), m_film, &state()), QStringLiteral("collections in a test"));
        EXPECT_TRUE(QTest::qWaitFor([this] { return part("sheetBody") != nullptr; }, 10000));
        QQuickItem *body = part("sheetBody");
        return body ? qobject_cast<CollectionsSheetModel *>(body->property("sheet").value<QObject *>()) : nullptr;
    }

    // Flattens each row to one string, such as "Kids [x] 1 item" for a ticked row, so that names,
    // ticks, counts and order are compared at once.
    static QStringList rowTexts(const CollectionsSheetModel &sheet)
    {
        QStringList out;
        for (const auto &row : sheet.rowList())
            out << row.name + (row.ticked ? " [x] " : " [ ] ") + row.count;
        return out;
    }

    // Types into the open name dialog and presses Save.
    void answerDialog(const QString &text)
    {
        // Key clicks go to the window and from there to whatever has the focus, so typing must
        // wait until the inner "editor" item has it. A failed assertion here leaves only this
        // helper; the calling test runs on.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QQuickItem *field = part("nameField");
            return field && field->property("editing").isValid() && m_window.view().activeFocusItem()
                && m_window.view().activeFocusItem()->objectName() == "editor";
        }));
        // Only Latin-1 text can be typed this way, since toLatin1() gives 0 for other characters.
        // An empty text sends no key and just presses Save.
        for (const QChar c : text)
            QTest::keyClick(&m_window.view(), c.toLatin1());
        QQuickItem *save = part("save");
        ASSERT_TRUE(save);
        // Emits the button's signal directly, so no pointer position is involved.
        QMetaObject::invokeMethod(save, "clicked");
        ASSERT_TRUE(QTest::qWaitFor([&] { return part("textAskDialog") == nullptr; }, 5000));
    }

    test::InProcessProvider m_provider{[] {
        testprovider::ServerOptions options;
        options.catalog = {4, 6, 3, 5};
        return options;
    }()};
    test::UiAppState m_ui;
    test::StackWindow m_window;
    MediaItemPtr m_film;
    // Set from the start so that the flag can be read even before open() replaces it.
    std::shared_ptr<bool> m_closed = std::make_shared<bool>(false);
};

} // namespace

TEST_F(CollectionsOnScreen, WithoutCollectionsNewCollectionHasTheFocus)
{
    CollectionsSheetModel *sheet = open();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->rowList().empty());
    EXPECT_EQ(part("title")->property("text").toString(), "Add \"" + m_film->name + "\" to");
    // With no rows to land on, the focus goes to the button for a new collection, so the Return
    // key below opens the dialog without any navigation.
    ASSERT_TRUE(m_window.focusReaches([&] { return part("newCollection"); }));

    // A new name makes the collection with the title in it.
    QTest::keyClick(&m_window.view(), Qt::Key_Return);
    answerDialog("Road trips");
    // The dialog closing doesn't mean the collection exists yet, so the state is polled before the
    // rows are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().lists().collections().size() == 1; }, 5000));
    EXPECT_EQ(rowTexts(*sheet), QStringList{"Road trips [x] 1 item"});
    EXPECT_FALSE(*m_closed);
}

// Both collections exist before the sheet opens, one with the film and one without, so the first
// rows show a tick, a blank, and the singular and plural count.
TEST_F(CollectionsOnScreen, TicksAndCountsFollowTheState)
{
    ASSERT_TRUE(state().createCollection("Kids"));
    ASSERT_TRUE(state().createCollection("Film night"));
    state().toggleInCollection("Kids", *m_film);
    CollectionsSheetModel *sheet = open();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(rowTexts(*sheet), (QStringList{"Kids [x] 1 item", "Film night [ ] 0 items"}));
    ASSERT_TRUE(m_window.focusReaches([&] { return part("collection0"); }));
    // Reads the text from the drawn row as well, since rowTexts only looks at the model.
    EXPECT_EQ(part("collection1")->findChild<QQuickItem *>("rowDetail")->property("text").toString(), "0 items");
    test::saveShot(test::grabSettled(m_window.view()), "collections-sheet");

    // Clearing the tick takes the title out and keeps the sheet open.
    QTest::keyClick(&m_window.view(), Qt::Key_Return);
    // Read without waiting: the tick and the count must already have changed when the key click
    // returns. Return acts on "Kids" because collection0 has the focus.
    EXPECT_EQ(rowTexts(*sheet), (QStringList{"Kids [ ] 0 items", "Film night [ ] 0 items"}));
    EXPECT_TRUE(state().lists().collectionItems("Kids").empty());
    EXPECT_FALSE(*m_closed);
    EXPECT_TRUE(part("sheetBody"));
}

TEST_F(CollectionsOnScreen, TakenAndBlankNamesAddNothing)
{
    ASSERT_TRUE(state().createCollection("Kids"));
    CollectionsSheetModel *sheet = open();
    ASSERT_TRUE(sheet);

    detach(sheet->addToNew(), QStringLiteral("taken name"));
    // Differs from "Kids" only in case, which is enough for the name to count as taken.
    answerDialog("kids");
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.notice() == "That name is taken."; }, 5000));
    EXPECT_EQ(state().collectionNames(), QStringList{"Kids"});
    EXPECT_TRUE(state().lists().collectionItems("Kids").empty()) << "the title is added nowhere";

    // A name of blanks: nothing made, nothing said.
    auto *host = ToastHost::of(m_window.page());
    ASSERT_TRUE(host);
    // Puts away the "taken" notice first; left showing, it would be mistaken for one caused by the
    // blank name.
    host->hide();
    detach(sheet->addToNew(), QStringLiteral("blank name"));
    answerDialog("   ");
    EXPECT_EQ(state().collectionNames(), QStringList{"Kids"});
    EXPECT_TRUE(m_window.notice().isEmpty());
}

TEST_F(CollectionsOnScreen, TheNameFieldStopsTypingAtThirtyOnly)
{
    // The 31st typed character is refused.
    auto typed = std::make_shared<std::optional<std::optional<QString>>>();
    detach(ask(m_window.page(), {}, typed), QStringLiteral("ask a name"));
    // 36 characters are typed: the 26 letters and the digits 0 to 3 make 30, and the remaining six
    // must not arrive.
    answerDialog("abcdefghijklmnopqrstuvwxyz0123456789");
    ASSERT_TRUE(QTest::qWaitFor([&] { return typed->has_value(); }, 5000));
    EXPECT_EQ(**typed, QString("abcdefghijklmnopqrstuvwxyz0123"));

    // A longer name given at the start comes back whole.
    const QString longName = "A channel name that is forty characters";
    ASSERT_EQ(longName.size(), 39);
    // 39 characters plus one make 40, ten over the typing limit. The limit applies to keys typed,
    // not to the text the dialog starts with.
    const QString forty = longName + "!";
    auto kept = std::make_shared<std::optional<std::optional<QString>>>();
    detach(ask(m_window.page(), forty, kept), QStringLiteral("ask a name"));
    // Types nothing, so Save returns the initial text as the field holds it.
    answerDialog("");
    ASSERT_TRUE(QTest::qWaitFor([&] { return kept->has_value(); }, 5000));
    EXPECT_EQ(**kept, forty);

    // Cancel answers nothing.
    auto cancelled = std::make_shared<std::optional<std::optional<QString>>>();
    detach(ask(m_window.page(), "Kids", cancelled), QStringLiteral("ask a name"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return part("cancel") != nullptr; }, 5000));
    QMetaObject::invokeMethod(part("cancel"), "clicked");
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled->has_value(); }, 5000));
    // The outer optional is filled and the inner one is empty, which tells a cancelled dialog from
    // one still open.
    EXPECT_EQ(**cancelled, std::nullopt);
}
