#include "app_icon_channel.h"
#include "app_loader.h"
#include "plugin_registrant.h"

#include "engine/start_phases.h"
#include "engine/ui_engine.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <clocale>
#include <cstdio>

int main(int argc, char *argv[])
{
    brintle::StartPhases::reach(QStringLiteral("main entered"));
    // The video item draws through OpenGL, so the scene graph must use it before any window exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // The web engine's library is large and only a web page needs it: QML loads it with the page's
    // module. It then finds the contexts shared, which it needs and which can only be asked for
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Brintle"));
    QGuiApplication::setOrganizationName(QStringLiteral("Brintle"));
    QGuiApplication::setApplicationVersion(QStringLiteral(BRINTLE_VERSION));
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    brintle::StartPhases::reach(QStringLiteral("application built"));

    const brintle::LoadedApp loaded = brintle::loadApp(brintle::defaultAppPath());
    brintle::StartPhases::reach(QStringLiteral("app library loaded"));
    if (!loaded.entry) {
        std::fprintf(stderr, "brintle: %s\n", qPrintable(loaded.error));
        return 3;
    }

    QQuickWindow window;
    window.setTitle(QStringLiteral("Brintle"));
    window.resize(1280, 760);
    window.setColor(Qt::black);

    brintle::UiEngine engine;
    engine.setWindow(&window);

    // Unlike a native host, Qt would run the library at once; the plug-ins and the
    // channel are registered first so the library finds them from its first step.
    brintle::registerGeneratedPlugins(engine.plugins());
    brintle::openAppIconChannel(&engine);

    const int started = loaded.entry(&engine);
    if (started != 0) {
        std::fprintf(stderr, "brintle: the application failed to start (code %d)\n", started);
        return started;
    }
    brintle::StartPhases::reach(QStringLiteral("app entry returned"));
    window.show();
    return QGuiApplication::exec();
}
