#pragma once

#include <QUrl>

namespace brintle {

// Opens an address in the user's own browser.
class UrlLauncher
{
public:
    static constexpr const char *kKind = "url_launcher";
    virtual ~UrlLauncher() = default;
    virtual bool openUrl(const QUrl &url) = 0;
};

} // namespace brintle
