#pragma once

#include "models/media.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>

namespace brintle {

// A list of items for QML. It resets only when it is given another list object, so a view
// bound to it keeps its place while the same list is handed in again.
class MediaListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    // ItemRole: the MediaItemPtr itself, for the tiles.
    enum Roles { KeyRole = Qt::UserRole + 1, NameRole, KindRole, PosterRole, CategoryRole, ItemRole };
    Q_ENUM(Roles)

    explicit MediaListModel(QObject *parent = nullptr);

    // False when it is the list shown already.
    bool setList(MediaListPtr list);
    [[nodiscard]] const MediaListPtr &list() const { return m_list; }
    [[nodiscard]] int count() const { return static_cast<int>(m_list->size()); }
    // How many times the model was reset.
    [[nodiscard]] int resets() const { return m_resets; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    MediaListPtr m_list;
    int m_resets = 0;
};

} // namespace brintle
