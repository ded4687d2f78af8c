/*
 * Shows one media list at a time to QML: setList swaps in a whole list object inside a model
 * reset, and rowCount and data then read it through m_list, for which emptyList() stands in when
 * none is given.
 */
#include "state/media_list_model.h"

namespace brintle {

MediaListModel::MediaListModel(QObject *parent) : QAbstractListModel(parent), m_list(emptyList()) {}

bool MediaListModel::setList(MediaListPtr list)
{
    if (!list)
        list = emptyList();
    // Object identity decides here: an equal list in a new object still resets the model.
    if (list == m_list)
        return false;
    // Compared before the move below, while m_list still holds the old list.
    const bool countChanges = list->size() != m_list->size();
    beginResetModel();
    m_list = std::move(list);
    endResetModel();
    ++m_resets;
    if (countChanges)
        Q_EMIT countChanged();
    return true;
}

int MediaListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : count();
}

QVariant MediaListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MediaItem &item = *(*m_list)[static_cast<std::size_t>(index.row())];
    switch (role) {
    case KeyRole:
        return item.key();
    case Qt::DisplayRole:
    case NameRole:
        return item.name;
    case KindRole:
        return mediaKindName(item.kind);
    case PosterRole:
        return item.poster.value_or(QString());
    case ItemRole:
        return QVariant::fromValue((*m_list)[static_cast<std::size_t>(index.row())]);
    case CategoryRole:
        return item.cat;
    default:
        return {};
    }
}

QHash<int, QByteArray> MediaListModel::roleNames() const
{
    return {{KeyRole, "key"},       {NameRole, "name"},         {KindRole, "kind"},
            {PosterRole, "poster"}, {CategoryRole, "category"}, {ItemRole, "item"}};
}

} // namespace brintle
