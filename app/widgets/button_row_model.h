#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>
#include <QVariantMap>

namespace brintle {

// One button of a row: "id", "label", "icon", "on" (drawn lit) and "gap" (room after it).
[[nodiscard]] QVariantMap rowButton(const QString &id, const QString &label, const QString &icon, bool on = false,
                                    int gap = 0);

// A row of overlay buttons for a Repeater. The list is rebuilt by its owner at every change
// (a label's clock, an icon's play/pause), but a Repeater given a new list destroys every
// button, and the focused one with it; this model keeps a button whose id stays and only
// updates what it shows, so the focus survives.
class ButtonRowModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { IdRole = Qt::UserRole + 1, LabelRole, IconRole, OnRole, GapRole };

    using QAbstractListModel::QAbstractListModel;

    // Each button a map of "id" (unique in the row), "label", "icon", "on" and an optional "gap".
    void setButtons(const QVariantList &buttons);
    [[nodiscard]] const QVariantList &buttons() const { return m_rows; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    [[nodiscard]] int rowOf(const QString &id, int from) const;

    QVariantList m_rows;
};

} // namespace brintle
