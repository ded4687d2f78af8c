#include "app_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace brintle {

LoadedApp loadApp(const QString &path)
{
    LoadedApp loaded;
    if (!QFileInfo::exists(path)) {
        loaded.error = QStringLiteral("The application library was not found at %1.").arg(path);
        return loaded;
    }
    // The library stays loaded for the life of the process: its QML types and code are in use.
    auto *library = new QLibrary(path);
    if (!library->load()) {
        loaded.error = QStringLiteral("The application library could not be loaded: %1").arg(library->errorString());
        delete library;
        return loaded;
    }
    loaded.entry = reinterpret_cast<AppEntryPoint>(library->resolve(kAppEntrySymbol));
    if (!loaded.entry)
        loaded.error = QStringLiteral("The application library has no entry point: %1").arg(library->errorString());
    return loaded;
}

QString defaultAppPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libApp.so"));
}

} // namespace brintle
