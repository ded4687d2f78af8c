#include "services/playback/chapters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace brintle {

namespace {

const QRegularExpression &introPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\b(intro|opening|recap|previously|cold open|prologue|title sequence|theme)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &creditsPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\b(credits?|outro|ending|closing|end title)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

struct BadChapter {};

QString titleText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return {};
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (number == std::trunc(number) && std::abs(number) < 1e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number);
    }
    default:
        return QString::fromUtf8((value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject()))
                                     .toJson(QJsonDocument::Compact));
    }
}

} // namespace

QList<Chapter> parseChapters(const QString &json)
{
    if (json.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<Chapter> chapters;
    try {
        for (const QJsonValue element : document.array()) {
            if (!element.isObject())
                continue;
            const QJsonObject object = element.toObject();
            const QJsonValue time = object.value(QStringLiteral("time"));
            if (time.isUndefined() || time.isNull())
                continue;
            if (!time.isDouble())
                throw BadChapter{};
            const double seconds = time.toDouble();
            if (seconds < 0)
                continue;
            QString title = titleText(object.value(QStringLiteral("title"))).trimmed();
            if (title.isEmpty())
                title = QStringLiteral("Chapter ") + QString::number(chapters.size() + 1);
            chapters.append({title, std::chrono::milliseconds(std::llround(seconds * 1000))});
        }
    } catch (const BadChapter &) {
        return {};
    }
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Chapter &a, const Chapter &b) { return a.start < b.start; });
    return chapters;
}

std::optional<SkipHint> skipHintAt(const QList<Chapter> &chapters, Micros position, Micros duration)
{
    qsizetype current = -1;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        if (chapters[i].start <= position)
            current = i;
    }
    if (current < 0)
        return std::nullopt;
    const Micros end = current + 1 < chapters.size() ? Micros(chapters[current + 1].start) : duration;
    if (!(position + std::chrono::seconds(2) < end))
        return std::nullopt;
    const QString &title = chapters[current].title;
    if (creditsPattern().match(title).hasMatch())
        return SkipHint{SkipKind::credits, end};
    if (introPattern().match(title).hasMatch())
        return SkipHint{SkipKind::intro, end};
    return std::nullopt;
}

} // namespace brintle
