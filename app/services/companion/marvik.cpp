/*
 * Decides which address the companion tab may open, whether the tab is offered and which
 * navigations stay inside it. The tab depends on marvikAddress accepting the setting, and
 * marvikOwnPage compares a target with the home page by host and port.
 */
#include "services/companion/marvik.h"

namespace brintle {

namespace {

int portOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // A port that is not written counts as the scheme's usual one, so an https address without a
    // port equals the same one with :443.
    const int fallback = scheme == QLatin1String("http") ? 80 : scheme == QLatin1String("https") ? 443 : 0;
    return url.port(fallback);
}

} // namespace

std::optional<QUrl> marvikAddress(const QString &setting)
{
    QString text = setting.trimmed();
    if (text.isEmpty())
        text = QString::fromLatin1(kMarvikDefaultAddress);
    // Done before parsing, since a bare host name would be read as a relative path and leave the
    // host empty.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("https://"));
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    if (scheme == QLatin1String("http")
        && (url.host() == QLatin1String("localhost") || url.host() == QLatin1String("127.0.0.1")))
        return url;
    return std::nullopt;
}

bool marvikTabVisible(const QString &setting, bool tabOn, bool tv)
{
    return tabOn && !tv && marvikAddress(setting).has_value();
}

bool marvikOwnPage(const QUrl &home, const QUrl &target)
{
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1String("about") || scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return true;
    return !target.host().isEmpty() && target.host() == home.host() && portOf(target) == portOf(home);
}

} // namespace brintle
