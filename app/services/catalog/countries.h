#pragma once

#include "models/media.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace brintle {

struct Country {
    QString code; // upper-case two-letter code
    QString name;
    double lon = 0;
    double lat = 0;
    QStringList aliases; // lower case
};

struct CountryGroup {
    const Country *country = nullptr;
    MediaList items; // in catalog order
};

// The fixed table of 53 countries, in its order.
[[nodiscard]] const std::vector<Country> &countries();
[[nodiscard]] const Country *countryByAlias(const QString &alias);

// A two- or three-letter code at the start of a text, in brackets ("[UK] Sports") or
// followed by a closing bracket, bar, colon, slash or hyphen ("US: News").
struct LeadingCode {
    QStringView letters;
    qsizetype end = 0; // just past the match; past the blanks after it when asked for
};
[[nodiscard]] std::optional<LeadingCode> bracketCode(QStringView text);
[[nodiscard]] std::optional<LeadingCode> prefixCode(QStringView text, bool skipTrailingBlanks);

// Providers show a country only in free text: a leading code, the first segment of a
// category name, or a country's name at the start.
[[nodiscard]] const Country *countryOf(QStringView text);

// A category name without its country part; "General" when nothing else is left.
[[nodiscard]] QString categoryLabel(QStringView name);

// Live channels grouped by country, largest group first; channels without one are left out.
[[nodiscard]] std::vector<CountryGroup> groupByCountry(const Catalog &catalog);

// Helpers of the scanners shared with the language table (the \s class of the patterns).
[[nodiscard]] inline bool isAsciiBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}
[[nodiscard]] inline bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

} // namespace brintle
