#include "basic_plugins.h"

#include "engine/plugins/package_info.h"
#include "engine/plugins/url_launcher.h"
#include "engine/ui_engine.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace brintle {

namespace {

class QtPackageInfo final : public PackageInfo
{
public:
    [[nodiscard]] QString version() const override { return QCoreApplication::applicationVersion(); }
    [[nodiscard]] QString buildNumber() const override { return QStringLiteral(BRINTLE_BUILD_NUMBER); }
};

class DesktopUrlLauncher final : public UrlLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        // Only web addresses leave the program this way; anything else could start a local handler.
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return false;
        return QDesktopServices::openUrl(url);
    }
};

} // namespace

void registerPackageInfo(PluginRegistrar *registrar)
{
    registrar->provide<PackageInfo>(std::make_shared<QtPackageInfo>());
}

void registerUrlLauncher(PluginRegistrar *registrar)
{
    registrar->provide<UrlLauncher>(std::make_shared<DesktopUrlLauncher>());
}

void registerOutputVolume(PluginRegistrar *)
{
    // The library never calls the output volume; the kind only has to be present.
}

} // namespace brintle
