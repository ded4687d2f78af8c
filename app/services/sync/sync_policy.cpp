#include "services/sync/sync_policy.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QUrl>

namespace brintle {

namespace {

constexpr auto kCaseless = QRegularExpression::CaseInsensitiveOption;
constexpr auto kLines = QRegularExpression::MultilineOption;

// A parameter name only counts as a whole name ("bypass=" is not "pass="), and a value ends at
// "&", a blank or a line break, so each line of a multi-line address is read on its own.
const QRegularExpression &passwordValue()
{
    static const QRegularExpression re(QStringLiteral(R"((?<=[?&])((?:password|passwd|pass|pwd)=)[^&\s]*)"), kCaseless);
    return re;
}

const QRegularExpression &emptyPasswordValue()
{
    static const QRegularExpression re(QStringLiteral(R"((?<=[?&])((?:password|passwd|pass|pwd)=)(?=[&\s]|$))"),
                                       kCaseless);
    return re;
}

const QRegularExpression &userWithPassword()
{
    static const QRegularExpression re(QStringLiteral(R"(^([a-z][a-z0-9+.-]*://[^/@:\s]*):[^/@\s]*@)"),
                                       kCaseless | kLines);
    return re;
}

const QRegularExpression &userWithoutPassword()
{
    static const QRegularExpression re(QStringLiteral(R"(^([a-z][a-z0-9+.-]*://[^/@:\s]*):?@)"), kCaseless | kLines);
    return re;
}

// Replaces the match by its first group followed by `tail`; the tail is taken as it is.
QString replaceMatch(const QString &text, const QRegularExpressionMatch &match, const QString &tail)
{
    return text.left(match.capturedStart(0)) + match.captured(1) + tail + text.mid(match.capturedEnd(0));
}

QString encodeComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString encodeQueryComponent(const QString &text)
{
    return encodeComponent(text).replace(QLatin1String("%20"), QLatin1String("+"));
}

// Every match replaced by its first group followed by `tail`.
QString replaceAll(const QString &text, const QRegularExpression &re, const QString &tail)
{
    QString out;
    qsizetype from = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += QStringView(text).mid(from, match.capturedStart(0) - from);
        out += match.captured(1) + tail;
        from = match.capturedEnd(0);
    }
    out += QStringView(text).mid(from);
    return out;
}

QString decodeComponent(QStringView text, bool plusIsBlank)
{
    QByteArray bytes = text.toUtf8();
    if (plusIsBlank)
        bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

} // namespace

std::optional<AddressPassword> addressPassword(const QString &address)
{
    if (const auto param = passwordValue().match(address); param.hasMatch()) {
        const QStringView value =
            QStringView(address).mid(param.capturedEnd(1), param.capturedEnd(0) - param.capturedEnd(1));
        if (!value.isEmpty())
            return AddressPassword{decodeComponent(value, true), param.capturedStart(0)};
    }
    if (const auto user = userWithPassword().match(address); user.hasMatch()) {
        // The password runs from the colon after the user to the "@".
        const qsizetype from = user.capturedEnd(1) + 1;
        const QStringView value = QStringView(address).mid(from, user.capturedEnd(0) - 1 - from);
        if (!value.isEmpty())
            return AddressPassword{decodeComponent(value, false), user.capturedStart(0)};
    }
    return std::nullopt;
}

std::optional<qsizetype> blankPasswordAt(const QString &address)
{
    if (const auto param = emptyPasswordValue().match(address); param.hasMatch())
        return param.capturedStart(0);
    if (const auto user = userWithoutPassword().match(address); user.hasMatch())
        return user.capturedStart(0);
    return std::nullopt;
}

QString SyncPolicy::fillUrlPassword(const QString &address, const QString &password)
{
    if (const auto param = emptyPasswordValue().match(address); param.hasMatch())
        return replaceMatch(address, param, encodeQueryComponent(password));
    if (const auto user = userWithoutPassword().match(address); user.hasMatch())
        return replaceMatch(address, user, QLatin1Char(':') + encodeComponent(password) + QLatin1Char('@'));
    return address;
}

bool SyncPolicy::urlPasswordBlank(const QString &address)
{
    return emptyPasswordValue().match(address).hasMatch() || userWithoutPassword().match(address).hasMatch();
}

QString SyncPolicy::stripUrlPassword(const QString &address)
{
    // Every line's user part: a password left in a later line would reach the preferences.
    return replaceAll(replaceAll(address, passwordValue(), {}), userWithPassword(), QStringLiteral("@"));
}

Json SyncPolicy::sanitizeSource(const Json &source)
{
    Json copy = source;
    copy["pass"] = "";
    const auto url = source.find("url");
    copy["url"] = url != source.end() && url->is_string() ? utf8(stripUrlPassword(qstr(url->get<std::string>()))) : "";
    return copy;
}

} // namespace brintle
