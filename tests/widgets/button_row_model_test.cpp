// The overlay's button row: a button whose id stays keeps its row (and so its delegate and its
// focus) while its label or icon changes, and the row ends in the new order.
#include "widgets/button_row_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

// Labels derive from the id alone, so two calls with the same ids and icon give equal buttons, and
// passing another icon changes every button without touching its id.
QVariantList row(const QStringList &ids, const QString &icon = QStringLiteral("i"))
{
    QVariantList list;
    for (const QString &id : ids)
        list << rowButton(id, id + QStringLiteral(" label"), icon);
    return list;
}

// Reads through data() by role, as a view would, so the order checked is the one the model
// presents.
QStringList idsOf(const ButtonRowModel &model)
{
    QStringList ids;
    for (int at = 0; at < model.rowCount(); ++at)
        ids << model.data(model.index(at), ButtonRowModel::IdRole).toString();
    return ids;
}

struct Change {
    const char *name;
    QStringList before;
    QStringList after;
};

} // namespace

TEST(ButtonRowModel, EveryChangeEndsInTheNewRowAndKeepsTheButtonsThatStay)
{
    const Change changes[] = {
        {"a clock in a label only", {"back", "play", "forward"}, {"back", "play", "forward"}},
        {"a button appears in the middle", {"back", "play", "stats"}, {"back", "play", "skipAhead", "stats"}},
        {"a button goes", {"prev", "back", "play", "next"}, {"back", "play"}},
        {"the order turns", {"a", "b", "c", "d"}, {"d", "c", "b", "a"}},
        {"one goes, one comes, one moves", {"a", "b", "c"}, {"c", "x", "a"}},
        {"from nothing", {}, {"a", "b"}},
        {"to nothing", {"a", "b"}, {}},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        ButtonRowModel model;
        // Attached while the model is still empty so that it follows both updates. In Warning mode
        // an inconsistency is logged and does not fail the test by itself.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.setButtons(row(change.before));
        // Persistent indexes follow their row through moves and turn invalid when it is removed,
        // which shows whether a button kept its row or was taken out and inserted again.
        std::map<QString, QPersistentModelIndex> kept;
        for (int at = 0; at < model.rowCount(); ++at)
            kept[idsOf(model)[at]] = QPersistentModelIndex(model.index(at));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        model.setButtons(row(change.after, QStringLiteral("new icon")));

        EXPECT_EQ(idsOf(model), change.after);
        EXPECT_EQ(resets.count(), 0) << "a reset would rebuild every button";
        // For a, b, c becoming c, x, a: b must be invalid, while a and c must still find their own
        // id with the new icon. The added x has no entry here.
        for (const auto &[id, index] : kept) {
            if (!change.after.contains(id)) {
                EXPECT_FALSE(index.isValid()) << id.toStdString();
                continue;
            }
            ASSERT_TRUE(index.isValid()) << id.toStdString() << " kept its row";
            EXPECT_EQ(index.data(ButtonRowModel::IdRole).toString(), id);
            EXPECT_EQ(index.data(ButtonRowModel::IconRole).toString(), "new icon");
        }
        // Comparing whole buttons also covers labels and newly added ones.
        EXPECT_EQ(model.buttons(), row(change.after, QStringLiteral("new icon")));
    }
}

TEST(ButtonRowModel, AnUnchangedRowSaysNothing)
{
    ButtonRowModel model;
    model.setButtons(row({"back", "play"}));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.setButtons(row({"back", "play"}));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    // The first button equals what row() built, while the second changes icon and on state
    // together, so one dataChanged for row 1 is expected.
    model.setButtons({rowButton("back", "back label", "i"), rowButton("play", "play label", "pause", true)});
    ASSERT_EQ(changed.count(), 1) << "only the button that changed";
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 1);
    EXPECT_TRUE(model.data(model.index(1), ButtonRowModel::OnRole).toBool());
}
