// Sideways scrolling of the guide grid over the test provider's 2,000 channels and their XMLTV
// guide, loaded into a real AppState and drawn in a real window (run it under Xvfb): each step
// moves the shared offset by 40 px and waits until the frame is swapped. The time of one step is
// the frame time the user sees while dragging.
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/ui_app_state.h"
#include "widgets/focus_card.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

namespace {

using namespace brintle;

// The whole scene, kept for the length of the process. settings starts out null because it is
// built from handles that ui provides, and loaded() fills it in.
struct Loaded {
    test::InProcessProvider provider{[] {
        testprovider::ServerOptions options;
        options.catalog = {.live = 2'000, .movies = 10, .series = 2};
        return options;
    }()};
    test::UiAppState ui;
    std::unique_ptr<SettingsState> settings;
    QQuickView view;
};

Loaded &loaded()
{
    // Needs a QGuiApplication to exist already, since the object contains a window. The steps
    // below run in order: library, guide, settings, then the view that is given all of them.
    static Loaded *built = [] {
        auto *lib = new Loaded;
        test::awaitTask(lib->ui.load(lib->provider), std::chrono::minutes(5));
        test::awaitTask(lib->ui.state().loadGuide(), std::chrono::minutes(5));
        // The settings finish their init before the state is bound to them. The state gets a raw
        // pointer, so lib keeps ownership and must keep them alive.
        lib->settings = std::make_unique<SettingsState>(lib->ui.prefsHandle(), lib->ui.keysHandle());
        test::awaitTask(lib->settings->init());
        lib->ui.state().bindSettings(lib->settings.get());
        // Each channel is wrapped in a QVariant so that the list can be passed to QML as a
        // property.
        QVariantList channels;
        for (const MediaItemPtr &item : *lib->ui.state().library().catalog()->live)
            channels.append(QVariant::fromValue(item));
        lib->view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Has to precede setSource, which creates the root object with these values.
        lib->view.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&lib->ui.state())},
                                        {QStringLiteral("settings"), QVariant::fromValue(lib->settings.get())},
                                        {QStringLiteral("channels"), channels}});
        lib->view.setResizeMode(QQuickView::SizeRootObjectToView);
        lib->view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Brintle/screens/GuideGrid.qml")));
        // setSource does not throw when the QML fails; it leaves the root object null. Throwing
        // the first error here lets main print it and stop before a bench uses the missing root.
        if (!lib->view.rootObject())
            throw std::runtime_error(lib->view.errors().value(0).toString().toStdString());
        lib->view.resize(1280, 720);
        // The window is shown once and reused, so a step measures a redraw of a live grid and not
        // its creation.
        lib->view.show();
        return lib;
    }();
    return *built;
}

// Sets the offset and waits for the frame that shows it.
void step(QQuickView &view, QQuickItem *ruler, double offset)
{
    bool swapped = false;
    // Naming the view as context makes the lambda run in the view's thread, even if the signal
    // comes from a render thread, so the flag needs no lock.
    const auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&swapped] { swapped = true; });
    ruler->setProperty("contentX", offset);
    // Asks for a frame even if the new offset would not cause one by itself; without a swap the
    // loop below would not end.
    view.update();
    // Sleeps until events arrive instead of spinning, and has no time limit.
    while (!swapped)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The lambda refers to a local flag, so it must be disconnected before this function returns.
    QObject::disconnect(connection);
}

void BM_ScrollSideways(benchmark::State &state)
{
    Loaded &lib = loaded();
    auto *ruler = lib.view.rootObject()->findChild<QQuickItem *>(QStringLiteral("ruler"));
    // Read once, before the loop: the furthest offset the grid allows.
    const double max = lib.view.rootObject()->property("maxOffset").toDouble();
    double offset = 0;
    double direction = 40;
    for (auto _ : state) {
        // Turns round before a step would leave the range. With a maximum of 100 the offsets run
        // 40, 80, 40, 0, 40: from 80 the next would be 120, from 0 it would be -40. This keeps
        // within the range as long as the maximum is at least 40.
        if (offset + direction > max || offset + direction < 0)
            direction = -direction;
        offset += direction;
        step(lib.view, ruler, offset);
    }
    state.counters["channels"] = static_cast<double>(lib.ui.state().library().catalog()->live->size());
    // The rows property is read as a plain QObject and its count by name, so no model type is
    // needed here.
    state.counters["rows"] = lib.view.rootObject()->property("rows").value<QObject *>()->property("count").toDouble();
}
// A step mostly waits for its frame, which processor time would not show.
BENCHMARK(BM_ScrollSideways)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    // Loads everything before the benches start, so a failure ends the program with its message
    // and exit code 1.
    try {
        (void)loaded();
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "the grid did not load: %s\n", failure.what());
        return 1;
    }
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
