/*
 * Reads version texts into numbers plus an optional pre-release label and orders them. Parsing
 * never fails, so compareVersions and isPrerelease take any text and need no error path. The
 * comparison goes from the numbers to the label's rank and then to the label's own number,
 * stopping at the first difference.
 */
#include "services/update/app_version.h"

#include <algorithm>
#include <limits>

namespace brintle {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The digits at `pos` as a number, saturated instead of overflowing; moves `pos` past them.
int readNumber(QStringView text, qsizetype &pos)
{
    // The value is capped after each digit, so the next multiplication by ten always fits in 64
    // bits. Without a digit at `pos` the answer is 0 and `pos` stays.
    qint64 value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        value = std::min<qint64>(value * 10 + (text[pos].unicode() - '0'), std::numeric_limits<int>::max());
        ++pos;
    }
    return int(value);
}

int sign(qint64 difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

} // namespace

QString withoutVersionPrefix(QStringView tag)
{
    if (tag.startsWith(QLatin1Char('v')) || tag.startsWith(QLatin1Char('V')))
        tag = tag.mid(1);
    return tag.toString();
}

AppVersion AppVersion::parse(QStringView text)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1Char('v')) || text.startsWith(QLatin1Char('V')))
        text = text.mid(1);
    if (const qsizetype plus = text.indexOf(QLatin1Char('+')); plus >= 0)
        text = text.first(plus); // build metadata plays no part

    AppVersion version;
    if (text.isEmpty() || !isDigit(text.front()))
        return version;

    // The default list already holds a 0, which would otherwise stand before the parsed numbers.
    version.numbers.clear();
    qsizetype pos = 0;
    version.numbers.append(readNumber(text, pos));
    // A dot is taken only when a digit follows, so "1.2.x" ends as 1, 2 with `pos` still on the
    // second dot.
    while (pos + 1 < text.size() && text[pos] == QLatin1Char('.') && isDigit(text[pos + 1])) {
        ++pos;
        version.numbers.append(readNumber(text, pos));
    }

    // The label follows the numbers directly or after one hyphen.
    qsizetype labelStart = pos;
    if (labelStart < text.size() && text[labelStart] == QLatin1Char('-'))
        ++labelStart;
    qsizetype labelEnd = labelStart;
    while (labelEnd < text.size() && isAsciiLetter(text[labelEnd]))
        ++labelEnd;
    // Without letters here the text counts as a release.
    if (labelEnd == labelStart)
        return version;

    const QString label = text.sliced(labelStart, labelEnd - labelStart).toString().toLower();
    if (label == QLatin1String("a") || label == QLatin1String("alpha"))
        version.preRank = 0;
    else if (label == QLatin1String("rc"))
        version.preRank = 2;
    else
        version.preRank = 1;
    pos = labelEnd;
    // "rc.3" and "rc3" both give 3, and a bare "rc" gives 0. "0.3.0v58" has the label "v", so it
    // gets rank 1 and number 58.
    if (pos < text.size() && text[pos] == QLatin1Char('.'))
        ++pos;
    version.preNumber = readNumber(text, pos);
    return version;
}

int AppVersion::compareTo(const AppVersion &other) const
{
    const qsizetype length = std::max(numbers.size(), other.numbers.size());
    for (qsizetype i = 0; i < length; ++i) {
        // Missing numbers count as 0, so 1.4 and 1.4.0 compare as equal here, although operator==
        // sees two different lists.
        const int mine = i < numbers.size() ? numbers[i] : 0;
        const int theirs = i < other.numbers.size() ? other.numbers[i] : 0;
        if (mine != theirs)
            return sign(qint64(mine) - theirs);
    }
    if (!preRank && !other.preRank)
        return 0;
    // With equal numbers a release stands above its pre-releases: 2.0 is newer than 2.0-rc.3.
    if (!preRank)
        return 1;
    if (!other.preRank)
        return -1;
    if (*preRank != *other.preRank)
        return sign(qint64(*preRank) - *other.preRank);
    return sign(qint64(preNumber) - other.preNumber);
}

int compareVersions(QStringView a, QStringView b)
{
    return AppVersion::parse(a).compareTo(AppVersion::parse(b));
}

bool isPrerelease(QStringView version)
{
    return AppVersion::parse(version).isPrerelease();
}

} // namespace brintle
