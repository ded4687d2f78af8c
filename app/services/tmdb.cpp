/*
 * Turns provider item names into search titles and puts the facts of a media file into short
 * display texts. A name passes through cleanTitle in a fixed order: bracketed parts go first, then
 * a leading tag, then release words and years. What is removed leaves a blank, so its neighbours
 * never fuse, and the blanks are collapsed once at the end. No state is kept between calls.
 */
#include "tmdb.h"

namespace brintle {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Digits of other scripts count as word characters but never make a year.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isOpening(QChar c)
{
    return c == u'(' || c == u'[' || c == u'{';
}

bool isClosing(QChar c)
{
    return c == u')' || c == u']' || c == u'}';
}

// Every bracketed part, up to the first closing bracket of any kind, becomes a blank.
QString withoutBrackets(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isOpening(text[i])) {
            out.append(text[i++]);
            continue;
        }
        qsizetype close = i + 1;
        while (close < text.size() && !isClosing(text[close]))
            ++close;
        // A bracket that is never closed is kept with all that follows it, so a cut-off name loses
        // no text here.
        if (close == text.size()) {
            out.append(text.mid(i));
            break;
        }
        out.append(u' ');
        i = close + 1;
    }
    return out;
}

// The length of a leading tag such as "UK: " or " FR | ": two or three capitals and a
// dash, colon or bar, with the blanks around them; 0 when there is none.
qsizetype leadingTagLength(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    while (i < text.size() && text[i].unicode() >= u'A' && text[i].unicode() <= u'Z')
        ++i;
    // The count keeps real titles whole: "X-Men" has one capital before its dash and "WALL-E" has
    // four, so neither loses its start.
    if (i - start < 2 || i - start > 3)
        return 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i == text.size() || (text[i] != u'-' && text[i] != u':' && text[i] != u'|'))
        return 0;
    ++i;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

bool isYearWord(QStringView word)
{
    // The last two characters must be digits too, so "20th" stays in a title.
    return word.size() == 4 && (word.startsWith(u"19") || word.startsWith(u"20")) && isAsciiDigit(word[2])
        && isAsciiDigit(word[3]);
}

bool isReleaseWord(QStringView word)
{
    static constexpr QStringView words[] = {u"4k",   u"uhd",  u"fhd",  u"hd",   u"sd",    u"1080p", u"720p",
                                            u"2160p", u"x264", u"x265", u"hevc", u"multi", u"vostfr"};
    for (QStringView w : words)
        if (word.compare(w, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString cleanTitle(QStringView name)
{
    const QString unbracketed = withoutBrackets(name);
    // The tag is looked for only now because a removed bracket may have stood before it: "[HD] UK:
    // Alien 1979" becomes "UK: Alien 1979" after blanks, then "Alien".
    const QStringView text = QStringView(unbracketed).mid(leadingTagLength(unbracketed));
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isWordChar(text[i])) {
            out.append(text[i++]);
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && isWordChar(text[i]))
            ++i;
        const QStringView word = text.mid(start, i - start);
        if (isReleaseWord(word) || isYearWord(word))
            out.append(u' ');
        else
            out.append(word);
    }
    return out.simplified();
}


std::optional<QString> TechInfo::channels() const
{
    if (!channelCount)
        return std::nullopt;
    switch (*channelCount) {
    case 1:
        return QStringLiteral("Mono");
    case 2:
        return QStringLiteral("Stereo");
    case 6:
        return QStringLiteral("5.1");
    case 8:
        return QStringLiteral("7.1");
    default:
        return QString::number(*channelCount) + QStringLiteral(" ch");
    }
}

std::optional<QString> TechInfo::resolution() const
{
    if (!width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    // Either side is enough, largest class first, so a wide film with a low picture keeps its
    // class: 1920x800 is "1080p" by its width, while 720x576 passes every test and becomes "576p".
    if (*width > 3199 || *height > 1999)
        return QStringLiteral("4K");
    if (*width > 1799 || *height > 999)
        return QStringLiteral("1080p");
    if (*width > 1199 || *height > 699)
        return QStringLiteral("720p");
    return QString::number(*height) + QLatin1Char('p');
}

} // namespace brintle
