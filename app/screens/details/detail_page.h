#pragma once

#include "models/media.h"
#include "models/title_details.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QQuickItem;

namespace brintle {

class AppState;
class UrlLauncher;

// What the film and the series page share besides their look: the list buttons, the trailer, the
// rating chip, the people and the facts as QML reads them.

// One button of a page's action row.
struct DetailButton {
    QString id;
    QString label;
    QString icon;
    bool filled = false;
};

// {id, label, icon, filled} per button, in order.
[[nodiscard]] QVariantList buttonVariants(const std::vector<DetailButton> &buttons);

// "My list" / "In My list", "Collection" / "In a collection" for the item, then "Trailer" when the
// details carry a trailer key.
void appendListButtons(std::vector<DetailButton> &out, const AppState &state, const MediaItem &item,
                       const TmdbInfo *info);

// Runs "favorite", "collection" or "trailer" for the item; false for any other id.
bool runListAction(const QString &id, QQuickItem *context, AppState *state, const MediaItemPtr &item,
                   const TmdbInfo *info, const std::shared_ptr<UrlLauncher> &launcher);

// The text trimmed; none when missing or blank.
[[nodiscard]] std::optional<QString> shownText(const std::optional<QString> &text);
// The non-blank parts, trimmed and joined; none when no part is left.
[[nodiscard]] std::optional<QString> joinedParts(const QStringList &parts, const QString &with);

// "★ 7.4" for a rating worth showing; none when it is absent, blank, "0" or "0.0".
[[nodiscard]] std::optional<QString> starOf(const std::optional<QString> &rating);
// "★ 7.3": the details' vote with one decimal, else the item's own rating; none for a missing
// rating, "0" or "0.0".
[[nodiscard]] std::optional<QString> ratingChip(const MediaItem &item, const TmdbInfo *info);
// The language's name for a code (the code itself when the table does not know it).
[[nodiscard]] std::optional<QString> languageText(const std::optional<QString> &code);

// {name, role, photo} per person of the details.
[[nodiscard]] QVariantList peopleVariants(const TmdbInfo *info);

using FactRows = std::vector<std::pair<QString, std::optional<QString>>>;
// Pairs [label, value or null] for FactsTable.
[[nodiscard]] QVariantList factPairs(const FactRows &rows);

} // namespace brintle
