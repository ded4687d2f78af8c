#include "app_info.h"

#include "engine/ui_engine.h"

#include <QUrl>

// The one symbol the host resolves. Answers 0 when the first screen is up.
extern "C" Q_DECL_EXPORT int brintle_app_main(brintle::UiEngine *engine)
{
    if (!engine)
        return 1;
    return engine->showRoot(QUrl(QStringLiteral("qrc:/qt/qml/Brintle/Main.qml"))) ? 0 : 2;
}
