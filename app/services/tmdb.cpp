#include "tmdb.h"

namespace brintle {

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
    if (*width > 3199 || *height > 1999)
        return QStringLiteral("4K");
    if (*width > 1799 || *height > 999)
        return QStringLiteral("1080p");
    if (*width > 1199 || *height > 699)
        return QStringLiteral("720p");
    return QString::number(*height) + QLatin1Char('p');
}

} // namespace brintle
