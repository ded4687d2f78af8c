#pragma once

#include <QStringList>

namespace brintle {

class PluginRegistry;

// Registers the platform plug-ins in their fixed order. Kinds without a Linux implementation
// yet are skipped; the answer lists the keys that were registered, in order.
QStringList registerGeneratedPlugins(PluginRegistry &registry);

} // namespace brintle
