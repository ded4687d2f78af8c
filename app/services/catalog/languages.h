#pragma once

#include "models/media.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace brintle {

struct Language {
    QString code;        // two-letter code
    QString name;        // English name
    QStringList aliases; // codes, English and native names, release tags
};

using CategoryNameOf = std::function<QString(const MediaItemPtr &)>;

// The fixed table of 34 languages, in its order.
[[nodiscard]] const std::vector<Language> &languages();
[[nodiscard]] const Language *languageByCode(const QString &code);
// The main language of a country code ("GB" gives English); none for BE, CH and MY.
[[nodiscard]] const Language *languageOfCountry(const QString &countryCode);

// The language a text shows: a leading code, a bracketed tag, a language word of four
// characters or more, or else the main language of the country it names.
[[nodiscard]] const Language *languageOf(QStringView text);

// The language of an item: its category's when the category name shows one, else its own
// name's. Category results are cached per name, item results for the item's life.
[[nodiscard]] const Language *languageOfItem(const MediaItemPtr &item, const QString &categoryName);
[[nodiscard]] std::optional<QString> languageCodeOf(const MediaItemPtr &item, const QString &categoryName);

// The English name of a code, or the code itself when the table does not know it.
[[nodiscard]] QString languageName(const QString &code);

// The languages of a list with their item counts, most items first.
[[nodiscard]] std::vector<std::pair<const Language *, int>> languagesIn(const MediaList &items,
                                                                        const CategoryNameOf &categoryNameOf);

// Category names are looked up once per category within one pass over a list.
class CategoryNames
{
public:
    explicit CategoryNames(const CategoryNameOf &categoryNameOf) : m_categoryNameOf(categoryNameOf) {}
    [[nodiscard]] const QString &of(const MediaItemPtr &item);

private:
    const CategoryNameOf &m_categoryNameOf;
    QHash<std::pair<int, QString>, QString> m_names;
};

} // namespace brintle
