/*
 * Masks logins in text with regular expressions: one function puts *** in place of credentials, a
 * second detects them by running that masking and comparing, and a third cuts addresses down and
 * copies the text around them unchanged.
 */
#include "services/net/redact.h"

#include <QRegularExpression>

namespace brintle {

using RE = QRegularExpression;

QString redactSecrets(const QString &text)
{
    static const RE userInfo(QStringLiteral("\\b([a-z][a-z0-9+.\\-]*://)[^/\\s\"'<>)]*@"), RE::CaseInsensitiveOption);
    static const RE streamPath(QStringLiteral("/(live|movie|series|timeshift)/[^/\\s?#\"'<>)]+/[^/\\s?#\"'<>)]+/"),
                               RE::CaseInsensitiveOption);
    // The lookbehind leaves longer names such as monkey=1 alone; an empty value does not match.
    static const RE parameter(
        QStringLiteral("(?<![a-z0-9_])(username|password|passwd|pass|pwd|token|auth|key|api_key)=[^&\\s)'\"<>]+"),
        RE::CaseInsensitiveOption);
    QString result = text;
    result.replace(userInfo, QStringLiteral("\\1***@"));
    result.replace(streamPath, QStringLiteral("/\\1/***/***/"));
    result.replace(parameter, QStringLiteral("\\1=***"));
    return result;
}

bool carriesSecrets(const QString &text)
{
    // Already masked text comes out unchanged, so it counts as carrying none.
    return redactSecrets(text) != text;
}

QString redactUrls(const QString &text)
{
    static const RE address(QStringLiteral("\\b(https?|rtmps?|rtsp|udp|rtp|mms)://([^/\\s\"'<>)]*)[^\\s\"'<>)]*"),
                            RE::CaseInsensitiveOption);
    QString result;
    result.reserve(text.size());
    qsizetype last = 0;
    auto it = address.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        const QString authority = match.captured(2);
        // Without an @, lastIndexOf gives -1 and mid(0) keeps the whole authority.
        result += match.captured(1) + QLatin1String("://") + authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1)
            + QStringLiteral("/\u2026");
        last = match.capturedEnd();
    }
    // The tail after the last address, or the whole text when none matched.
    result += QStringView(text).mid(last);
    return result;
}

} // namespace brintle
