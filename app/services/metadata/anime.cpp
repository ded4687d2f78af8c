/*
 * Picks the anime out of one kind of a catalog by matching names against two patterns. animeOf()
 * first collects the categories with a matching name, then takes the items filed under one of them
 * or carrying a bracketed tag in their own name.
 */
#include "services/metadata/anime.h"

#include "models/media_lists.h"
#include <QRegularExpression>
#include <QSet>

namespace brintle {

namespace {

constexpr auto kOptions = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

const QRegularExpression &categoryPattern()
{
    // The two three-letter words need word boundaries, or "Casanova" would match through "ova";
    // the others also match inside longer words.
    static const QRegularExpression pattern(
        QStringLiteral("(anime|animé|manga|donghua|shonen|shounen|shoujo|shojo|seinen|isekai|\\bova\\b|\\bona\\b|"
                       "toonami|crunchyroll|funimation)"),
        kOptions);
    return pattern;
}

const QRegularExpression &tagPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[\\[(]\\s*anime\\s*[\\])]"), kOptions);
    return pattern;
}

} // namespace

bool isAnimeCategoryName(const QString &name)
{
    return categoryPattern().match(name).hasMatch();
}

bool hasAnimeTag(const QString &name)
{
    return tagPattern().match(name).hasMatch();
}

AnimeSelection animeOf(const Catalog &catalog, MediaKind kind)
{
    const CategoryListPtr &categories = categoriesOf(catalog, kind);
    const MediaListPtr &items = itemsOf(catalog, kind);
    AnimeSelection found;
    QSet<QString> ids;
    if (categories) {
        for (const Category &category : *categories) {
            if (isAnimeCategoryName(category.name)) {
                found.categories.push_back(category);
                ids.insert(category.id);
            }
        }
    }
    MediaList picked;
    if (items) {
        for (const MediaItemPtr &item : *items) {
            if (ids.contains(item->cat) || hasAnimeTag(item->name))
                picked.push_back(item);
        }
    }
    // The picks are in list order, so equal sizes mean an equal list, which is then shared instead
    // of copied; a missing list gives an empty one.
    found.items = items && picked.size() == items->size() && !picked.empty() ? items : makeList(std::move(picked));
    return found;
}

} // namespace brintle
