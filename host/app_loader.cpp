#include "app_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <memory>
#include <vector>

namespace brintle {

namespace {

// Libraries stay loaded for the life of the process: their QML types and code are in use.
std::vector<std::unique_ptr<QLibrary>> &loadedLibraries()
{
    static std::vector<std::unique_ptr<QLibrary>> libraries;
    return libraries;
}

} // namespace

LoadedApp loadApp(const QString &path)
{
    LoadedApp loaded;
    if (!QFileInfo::exists(path)) {
        loaded.error = QStringLiteral("The application library was not found at %1.").arg(path);
        return loaded;
    }
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load()) {
        loaded.error = QStringLiteral("The application library could not be loaded: %1").arg(library->errorString());
        return loaded;
    }
    loaded.entry = reinterpret_cast<AppEntryPoint>(library->resolve(kAppEntrySymbol));
    if (!loaded.entry)
        loaded.error = QStringLiteral("The application library has no entry point: %1").arg(library->errorString());
    // QLibrary's destructor leaves the library mapped; keeping the object only ends its report as a leak.
    loadedLibraries().push_back(std::move(library));
    return loaded;
}

QString defaultAppPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libApp.so"));
}

} // namespace brintle
