#pragma once

#include <QString>

namespace brintle {

class UiEngine;

// Signature of the library's exported entry point.
using AppEntryPoint = int (*)(UiEngine *engine);
inline constexpr auto kAppEntrySymbol = "brintle_app_main";

struct LoadedApp {
    AppEntryPoint entry = nullptr;
    QString error; // a finished sentence when entry is null
};

// Loads the library from `path` (an absolute path) and resolves its entry point.
LoadedApp loadApp(const QString &path);

// Where the host expects the library: the lib folder beside the program's own folder.
QString defaultAppPath();

} // namespace brintle
