#pragma once

// Library items made short for tests, and the names and ids read back from lists of them.
// Header-only: it reads the models' types, which the tests that include it link.

#include "models/media.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <ranges>
#include <utility>

namespace brintle::test {

[[nodiscard]] inline MediaItemPtr item(MediaKind kind, const QString &id, const QString &name, const QString &cat = {},
                                       std::optional<QString> rating = std::nullopt)
{
    return makeItem({.id = id, .name = name, .kind = kind, .cat = cat, .rating = std::move(rating)});
}

[[nodiscard]] inline MediaItemPtr channel(const QString &id, const QString &name, const QString &cat = {})
{
    return item(MediaKind::live, id, name, cat);
}

[[nodiscard]] inline MediaItemPtr film(const QString &id, const QString &name, const QString &cat = {},
                                       std::optional<QString> rating = std::nullopt)
{
    return item(MediaKind::movie, id, name, cat, std::move(rating));
}

[[nodiscard]] inline MediaItemPtr show(const QString &id, const QString &name, const QString &cat = {})
{
    return item(MediaKind::series, id, name, cat);
}

// A new id on every call, for items that a test tells apart by their names only.
[[nodiscard]] inline QString nextId()
{
    static int last = 0;
    return QString::number(++last);
}

namespace detail {

// What an entry of a list stands for: the entry itself, what it points to, or the item that
// a row (a continue-watching entry, for one) holds.
// Callers pass entries of a list that outlives the call.
template<typename T>
const T &subjectOf(const T &entry)
{
    // Entries are elements of a list that outlives the look-up, never temporaries.
    return entry; // NOLINT(bugprone-return-const-ref-from-parameter)
}

template<typename T>
const T &subjectOf(const std::shared_ptr<T> &entry)
{
    return *entry;
}

template<typename Row>
    requires requires(const Row &row) { row.item->id; }
const MediaItem &subjectOf(const Row &row)
{
    return *row.item;
}

} // namespace detail

// One text of each entry of a list, in order.
template<std::ranges::range List, typename Text>
[[nodiscard]] QStringList textsOf(const List &list, Text text)
{
    QStringList texts;
    for (const auto &entry : list)
        texts.append(text(detail::subjectOf(entry)));
    return texts;
}

// The names of a list's entries, in order.
template<std::ranges::range List>
[[nodiscard]] QStringList namesOf(const List &list)
{
    return textsOf(list, [](const auto &entry) { return entry.name; });
}

// The ids of a list's entries, in order.
template<std::ranges::range List>
[[nodiscard]] QStringList idsOf(const List &list)
{
    return textsOf(list, [](const auto &entry) { return entry.id; });
}

// A shared list; a missing one has none.
template<typename List>
[[nodiscard]] QStringList namesOf(const std::shared_ptr<List> &list)
{
    return list ? namesOf(*list) : QStringList();
}

template<typename List>
[[nodiscard]] QStringList idsOf(const std::shared_ptr<List> &list)
{
    return list ? idsOf(*list) : QStringList();
}

// A result that may be missing, by the ids of its items: none without a result.
template<typename Result>
    requires requires(const Result &result) { result.items; }
[[nodiscard]] QStringList idsOf(const std::optional<Result> &result)
{
    return result ? idsOf(result->items) : QStringList();
}

} // namespace brintle::test
