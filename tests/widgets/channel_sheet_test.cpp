// The channel sheet over a real AppState with a test provider's library on 127.0.0.1: its rows
// for pins, names and edits, which rows close the sheet before they act, renaming through the
// name dialog, My list for a channel saved through a merged copy, and the item menu's choice
// between the channel sheet and the peek sheet.
#include "widgets/channel_sheet.h"

#include "services/diagnostics/detach.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"
#include "widgets/item_menu.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

QQuickItem *findShown(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name && item->isVisible())
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findShown(child, name))
            return found;
    return nullptr;
}

QStringList idsOf(const ChannelSheetModel &sheet)
{
    QStringList ids;
    for (const auto &row : sheet.rowList())
        ids << row.id;
    return ids;
}

class ChannelSheetTest : public test::UiLibraryFixture
{
protected:
    ChannelSheetTest() : UiLibraryFixture({80, 4, 2, 5}) {}

    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        load();
        ASSERT_TRUE(state().views().shown() && state().views().shown()->live->size() >= 4);
    }

    [[nodiscard]] MediaItemPtr channel(std::size_t index) { return state().views().shown()->live->at(index); }
    QQuickItem *part(const QString &name) { return findShown(m_window.view().contentItem(), name); }

    // Opens the sheet the way itemMenu does and waits until it is open.
    ChannelSheetModel *open(const MediaItemPtr &item, bool details = true)
    {
        m_closed = std::make_shared<bool>(false);
        auto run = [](std::shared_ptr<bool> closed, QQuickItem *context, MediaItemPtr item, bool details,
                      AppState *state) -> QCoro::Task<> {
            auto showing = showChannelSheet(context, std::move(item), details, state);
            co_await std::move(showing);
            *closed = true;
        };
        detach(run(m_closed, m_window.page(), item, details, &state()), QStringLiteral("channel sheet in a test"));
        EXPECT_TRUE(QTest::qWaitFor([this] { return part(QStringLiteral("channelName")) != nullptr; }, 10000));
        QQuickItem *body = part(QStringLiteral("sheetBody"));
        return body ? qobject_cast<ChannelSheetModel *>(body->property("sheet").value<QObject *>()) : nullptr;
    }

    bool waitClosed()
    {
        return QTest::qWaitFor([this] { return *m_closed && part(QStringLiteral("channelName")) == nullptr; }, 5000);
    }

    // Renames through the open sheet: the dialog opens with the current name, the field is set
    // to `text` (none: left as it opened) and Save or Cancel is pressed.
    void renameTo(ChannelSheetModel &sheet, std::optional<QString> text, bool save = true)
    {
        sheet.activate(QStringLiteral("rename"));
        ASSERT_TRUE(QTest::qWaitFor([this] { return part(QStringLiteral("nameField")) != nullptr; }, 5000));
        QQuickItem *field = part(QStringLiteral("nameField"));
        m_dialogText = field->property("text").toString();
        if (text)
            field->setProperty("text", *text);
        QMetaObject::invokeMethod(part(save ? QStringLiteral("save") : QStringLiteral("cancel")), "clicked");
        ASSERT_TRUE(waitClosed());
    }

    test::StackWindow m_window;
    std::shared_ptr<bool> m_closed = std::make_shared<bool>(false);
    QString m_dialogText;
};

} // namespace

TEST_F(ChannelSheetTest, RowsFollowPinsAndEditsWhileOpen)
{
    const MediaItemPtr plain = channel(0);
    ChannelSheetModel *sheet = open(plain);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(idsOf(*sheet), (QStringList{"details", "favorite", "collection", "rename", "pin", "hide"}));
    EXPECT_EQ(sheet->title(), plain->name);
    EXPECT_TRUE(sheet->providerLine().isEmpty());

    // Pinning keeps the sheet open and shows the pin rows and the undo row at once.
    sheet->activate(QStringLiteral("pin"));
    EXPECT_EQ(idsOf(*sheet), (QStringList{"details", "favorite", "collection", "rename", "unpin", "hide", "reset"}));
    sheet->activate(QStringLiteral("favorite"));
    EXPECT_EQ(sheet->rowList().at(1).title, "Remove from My list");
    EXPECT_TRUE(state().lists().isFavorite(*plain));
    QTest::qWait(50);
    EXPECT_FALSE(*m_closed);

    // Unpinning brings back the pin row; the undo row goes with the last change.
    sheet->activate(QStringLiteral("unpin"));
    EXPECT_EQ(idsOf(*sheet), (QStringList{"details", "favorite", "collection", "rename", "pin", "hide"}));
}

TEST_F(ChannelSheetTest, MoveRowsByThePlaceAmongThePins)
{
    // Taken before pinning: pins come first in what is shown.
    const MediaList three{channel(0), channel(1), channel(2)};
    for (const MediaItemPtr &each : three)
        state().editing().pinChannel(*each);
    struct Case {
        const char *what;
        MediaItemPtr item;
        bool up, down;
    };
    const Case cases[] = {
        {"first of three", three[0], false, true},
        {"middle of three", three[1], true, true},
        {"last of three", three[2], true, false},
    };
    for (const Case &c : cases) {
        ChannelSheetModel sheet(&state(), c.item, true);
        const QStringList ids = idsOf(sheet);
        EXPECT_TRUE(ids.contains("unpin")) << c.what;
        EXPECT_EQ(ids.contains("up"), c.up) << c.what;
        EXPECT_EQ(ids.contains("down"), c.down) << c.what;
        EXPECT_FALSE(ids.contains("pin")) << c.what;
    }

    // Moving follows at once in the same sheet.
    ChannelSheetModel last(&state(), three[2], true);
    last.activate(QStringLiteral("up"));
    EXPECT_EQ(state().lists().channelEdits().pins().indexOf(three[2]->key()), 1);
    EXPECT_TRUE(idsOf(last).contains("down"));

    // The only pin moves nowhere.
    state().editing().unpinChannel(three[0]->key());
    state().editing().unpinChannel(three[1]->key());
    ChannelSheetModel only(&state(), three[2], true);
    EXPECT_FALSE(idsOf(only).contains("up"));
    EXPECT_FALSE(idsOf(only).contains("down"));
    EXPECT_TRUE(idsOf(only).contains("reset"));
}

TEST_F(ChannelSheetTest, WithoutDetailsThereIsNoEntryToThePage)
{
    ChannelSheetModel sheet(&state(), channel(0), false);
    EXPECT_EQ(idsOf(sheet).first(), "favorite");
    EXPECT_FALSE(idsOf(sheet).contains("details"));
    EXPECT_EQ(idsOf(ChannelSheetModel(&state(), channel(0), true)).first(), "details");
}

TEST_F(ChannelSheetTest, AUserNameIsTheTitleWithTheProvidersNameBelow)
{
    const MediaItemPtr item = channel(1);
    const QString provider = item->name;
    state().editing().renameChannel(*item, QStringLiteral("Kitchen TV"));
    ChannelSheetModel sheet(&state(), item, true);
    EXPECT_EQ(sheet.title(), "Kitchen TV");
    EXPECT_EQ(sheet.providerLine(), "Provider name: " + provider);
    EXPECT_TRUE(idsOf(sheet).contains("reset"));

    // Hiding alone is an edit without a name: nothing to show under the title.
    state().editing().resetChannel(item->key());
    const MediaItemPtr other = channel(2);
    state().editing().hideChannel(*other);
    ChannelSheetModel hidden(&state(), other, true);
    EXPECT_EQ(hidden.title(), other->name);
    EXPECT_TRUE(hidden.providerLine().isEmpty());
    EXPECT_TRUE(idsOf(hidden).contains("reset"));
}

TEST_F(ChannelSheetTest, HideAndUndoCloseBeforeTheyAct)
{
    struct Case {
        const char *row;
        bool closes;
    };
    const Case cases[] = {{"hide", true}, {"reset", true}, {"favorite", false}, {"pin", false}, {"collection", false}};
    const MediaItemPtr item = channel(3);
    for (const Case &c : cases) {
        state().editing().resetAllChannelEdits();
        if (QLatin1String(c.row) == QLatin1String("reset"))
            state().editing().renameChannel(*item, QStringLiteral("Renamed"));
        ChannelSheetModel *sheet = open(item);
        ASSERT_TRUE(sheet) << c.row;
        // What the state holds at the moment the sheet is asked to close.
        auto editsAtClose = std::make_shared<std::optional<bool>>();
        QObject::connect(sheet, &ChannelSheetModel::closeRequested, sheet, [this, editsAtClose, item] {
            *editsAtClose = state().lists().channelEdits().find(item->key()) != nullptr;
        });
        const bool editedBefore = state().lists().channelEdits().find(item->key()) != nullptr;
        sheet->activate(QString::fromLatin1(c.row));
        if (c.closes) {
            ASSERT_TRUE(waitClosed()) << c.row;
            ASSERT_TRUE(editsAtClose->has_value()) << c.row;
            EXPECT_EQ(**editsAtClose, editedBefore) << c.row << ": closed before the change";
            EXPECT_NE(state().lists().channelEdits().find(item->key()) != nullptr, editedBefore) << c.row;
            continue;
        }
        QTest::qWait(100);
        EXPECT_FALSE(*m_closed) << c.row;
        EXPECT_FALSE(editsAtClose->has_value()) << c.row;
        if (QLatin1String(c.row) == QLatin1String("collection")) {
            // The collections sheet opens over this one.
            EXPECT_TRUE(QTest::qWaitFor([this] { return part(QStringLiteral("newCollection")) != nullptr; }));
            QTest::keyClick(&m_window.view(), Qt::Key_Escape);
            EXPECT_TRUE(QTest::qWaitFor([this] { return part(QStringLiteral("newCollection")) == nullptr; }));
            EXPECT_TRUE(part(QStringLiteral("channelName")));
        }
        QTest::keyClick(&m_window.view(), Qt::Key_Escape);
        ASSERT_TRUE(waitClosed()) << c.row;
    }
}

TEST_F(ChannelSheetTest, RenamingThroughTheDialog)
{
    const MediaItemPtr item = channel(0);
    const QString provider = item->name;
    const auto nameOf = [&]() -> std::optional<QString> {
        const ChannelEdit *edit = state().lists().channelEdits().find(item->key());
        return edit ? edit->name : std::nullopt;
    };

    ChannelSheetModel *sheet = open(item);
    ASSERT_TRUE(sheet);
    renameTo(*sheet, QStringLiteral("Kitchen TV"));
    EXPECT_EQ(m_dialogText, provider) << "the dialog opens with the current name";
    EXPECT_EQ(nameOf(), "Kitchen TV");

    // Cancel changes nothing, and the sheet closes all the same.
    sheet = open(item);
    ASSERT_TRUE(sheet);
    renameTo(*sheet, QStringLiteral("Something else"), false);
    EXPECT_EQ(m_dialogText, "Kitchen TV");
    EXPECT_EQ(nameOf(), "Kitchen TV");

    // An empty name, or the provider's own, gives the channel its provider's name back.
    for (const QString &back : {QString(), provider}) {
        state().editing().renameChannel(*item, QStringLiteral("Kitchen TV"));
        sheet = open(item);
        ASSERT_TRUE(sheet);
        renameTo(*sheet, back);
        EXPECT_EQ(nameOf(), std::nullopt) << back.toStdString();
        EXPECT_EQ(state().lists().channelEdits().find(item->key()), nullptr) << back.toStdString();
    }

    // A name longer than the dialog lets one type is kept whole when it is saved unchanged.
    const QString forty = QStringLiteral("Forty characters of a channel name here!");
    ASSERT_EQ(forty.size(), 40);
    state().editing().renameChannel(*item, forty);
    sheet = open(item);
    ASSERT_TRUE(sheet);
    renameTo(*sheet, std::nullopt);
    EXPECT_EQ(m_dialogText, forty);
    EXPECT_EQ(nameOf(), forty);
}

TEST_F(ChannelSheetTest, AFavouriteThroughAMergedCopyIsRemovedInOnePress)
{
    // Merged copies: a kept channel whose copy, and only the copy, is in My list.
    MediaItemPtr kept;
    MediaList copies;
    for (const MediaItemPtr &each : *state().views().shown()->live) {
        copies = state().views().alternatesFor(*each);
        if (!copies.empty()) {
            kept = each;
            break;
        }
    }
    ASSERT_TRUE(kept) << "the library has merged copies";
    state().toggleFavorite(*copies.front());
    ASSERT_FALSE(state().lists().favorites().contains(kept->key()));
    ASSERT_TRUE(state().lists().isFavorite(*kept));

    ChannelSheetModel sheet(&state(), kept, true);
    EXPECT_EQ(sheet.rowList().at(1).title, "Remove from My list");
    sheet.activate(QStringLiteral("favorite"));
    EXPECT_FALSE(state().lists().isFavorite(*kept));
    EXPECT_FALSE(state().lists().isFavorite(*copies.front()));
    EXPECT_EQ(sheet.rowList().at(1).title, "Add to My list");
}

TEST_F(ChannelSheetTest, TheItemMenuOpensTheSheetThatFitsTheItem)
{
    // The screen's own state is what the item menu's sheets read.
    m_window.provide(&state(), &m_settings);
    const ScreenObjects objects{&state(), &m_settings, &m_window.navigator()};
    itemMenu(m_window.page(), channel(0), objects);
    ASSERT_TRUE(QTest::qWaitFor([this] { return part(QStringLiteral("channelName")) != nullptr; }, 10000));
    EXPECT_TRUE(part(QStringLiteral("row_details"))) << "the item menu's sheet has the entry to the page";
    EXPECT_FALSE(part(QStringLiteral("peekName")));
    QTest::keyClick(&m_window.view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return part(QStringLiteral("channelName")) == nullptr; }));

    for (const MediaItemPtr &title :
         {state().views().shown()->movies->front(), state().views().shown()->series->front()}) {
        itemMenu(m_window.page(), title, objects);
        ASSERT_TRUE(QTest::qWaitFor([this] { return part(QStringLiteral("peekName")) != nullptr; }, 10000));
        EXPECT_FALSE(part(QStringLiteral("channelName")));
        QTest::keyClick(&m_window.view(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([this] { return part(QStringLiteral("peekName")) == nullptr; }));
    }
}
