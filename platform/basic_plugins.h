#pragma once

namespace brintle {

class PluginRegistrar;

// Registration entries of the plug-in kinds whose Linux form is a thin wrapper over Qt.
void registerPackageInfo(PluginRegistrar *registrar);
void registerUrlLauncher(PluginRegistrar *registrar);
void registerOutputVolume(PluginRegistrar *registrar);

} // namespace brintle
