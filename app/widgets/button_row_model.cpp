/*
 * Brings the rows to a new button list by removing, moving, inserting and updating single rows,
 * matched by id alone, so a view can keep the items of buttons that stay.
 */
#include "widgets/button_row_model.h"

#include <QSet>

namespace brintle {

namespace {

QString idOf(const QVariant &button)
{
    return button.toMap().value(QStringLiteral("id")).toString();
}

} // namespace

QVariantMap rowButton(const QString &id, const QString &label, const QString &icon, bool on, int gap)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("label"), label},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("on"), on},
            {QStringLiteral("gap"), gap}};
}

// setButtons passes the position it has reached, because the rows before it are already settled.
int ButtonRowModel::rowOf(const QString &id, int from) const
{
    for (int row = from; row < m_rows.size(); ++row)
        if (idOf(m_rows[row]) == id)
            return row;
    return -1;
}

void ButtonRowModel::setButtons(const QVariantList &buttons)
{
    QSet<QString> wanted;
    for (const QVariant &button : buttons)
        wanted.insert(idOf(button));
    // Runs backwards, so a removal does not shift the rows still to be checked.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (wanted.contains(idOf(m_rows[row])))
            continue;
        // Views follow the row numbers announced here, so each change to m_rows must stand between
        // its begin and end calls.
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
    // Every row left is wanted, so walking the new order moves or inserts each in place.
    for (int at = 0; at < buttons.size(); ++at) {
        const QString id = idOf(buttons[at]);
        // From a, b, c to c, a, d: b is already removed, c moves from 1 to 0, a is then in place
        // at 1, and d is inserted at 2.
        const int found = rowOf(id, at);
        if (found < 0) {
            beginInsertRows({}, at, at);
            m_rows.insert(at, buttons[at]);
            endInsertRows();
            continue;
        }
        if (found != at) {
            // The move always goes up, as found is greater than at, so at is the row to land
            // before, as Qt expects.
            beginMoveRows({}, found, found, {}, at);
            m_rows.move(found, at);
            endMoveRows();
        }
        // An unchanged button sends no signal.
        if (m_rows[at] != buttons[at]) {
            m_rows[at] = buttons[at];
            Q_EMIT dataChanged(index(at), index(at));
        }
    }
}

int ButtonRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ButtonRowModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const QVariantMap button = m_rows[index.row()].toMap();
    switch (role) {
    case IdRole:
        return button.value(QStringLiteral("id"));
    case LabelRole:
        return button.value(QStringLiteral("label"));
    case IconRole:
        return button.value(QStringLiteral("icon"));
    case OnRole:
        return button.value(QStringLiteral("on")).toBool();
    case GapRole:
        // A map without "gap" gives 0.
        return button.value(QStringLiteral("gap")).toInt();
    default:
        return {};
    }
}

QHash<int, QByteArray> ButtonRowModel::roleNames() const
{
    return {{IdRole, "buttonId"},
            {LabelRole, "buttonLabel"},
            {IconRole, "buttonIcon"},
            {OnRole, "buttonOn"},
            {GapRole, "buttonGap"}};
}

} // namespace brintle
