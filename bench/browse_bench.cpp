// The Movies tab's default grid over the test provider's 135,000-item library, loaded into a real
// AppState: building its model, the rebuild after an unrelated change of the state, choosing a
// category, and the grid's first frame; the first frames of the spotlight Movies tab and the wall
// layout's film wall over the same library.
#include "screens/browse/browse_screen.h"

#include "support/await_task.h"
#include "support/ui_app_state.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <QFile>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

using namespace brintle;

// Keeps the provider and the state loaded from it together. Members are constructed in the order
// they are declared, so the provider exists before ui; its options come from a lambda that is
// called on the spot.
struct Loaded {
    test::InProcessProvider provider{[] {
        testprovider::ServerOptions options;
        options.catalog = {.live = 20'000, .movies = 100'000, .series = 15'000};
        options.guideChannels = 0;
        return options;
    }()};
    test::UiAppState ui;
};

// The first call makes the provider and blocks until the library is loaded, for at most five
// minutes; later calls return the same object. The benches therefore share one AppState, and what
// one of them changes in it the next one sees.
Loaded &loaded()
{
    // The static is a plain pointer, so no destructor runs at exit, when the QGuiApplication local
    // to main is already gone. If the load throws, the static stays unset and the exception
    // reaches the caller.
    static Loaded *built = [] {
        auto *lib = new Loaded;
        test::awaitTask(lib->ui.load(lib->provider), std::chrono::minutes(5));
        return lib;
    }();
    return *built;
}

// Each call makes a new model over the shared state and hands its ownership to the caller. The
// model holds a raw pointer to that state, which lives until the process ends.
std::unique_ptr<BrowseModel> movies()
{
    auto model = std::make_unique<BrowseModel>();
    model->setAppState(&loaded().ui.state());
    model->setKind(MediaKind::movie);
    return model;
}

void BM_BuildMoviesModel(benchmark::State &state)
{
    // The temporary model dies at the end of the statement, so each iteration times its
    // construction, the count and its destruction.
    for (auto _ : state)
        benchmark::DoNotOptimize(movies()->count());
    // One more model is built here, outside the timed loop, just to report the count.
    state.counters["films"] = movies()->count();
}
BENCHMARK(BM_BuildMoviesModel)->Unit(benchmark::kMillisecond);

void BM_RebuildOnUnrelatedChange(benchmark::State &state)
{
    AppState &app = loaded().ui.state();
    const auto model = movies();
    // The bench emits the signal itself and alters nothing in the state. Slots connected directly
    // run before the emit returns, so their work is what is timed; the model must stay alive for
    // that.
    for (auto _ : state)
        Q_EMIT app.changed();
    // A total for the model's whole life, not a figure per iteration.
    state.counters["resets"] = model->items()->resets();
}
BENCHMARK(BM_RebuildOnUnrelatedChange)->Unit(benchmark::kMillisecond);

void BM_ChooseCategory(benchmark::State &state)
{
    const auto model = movies();
    int chip = 0;
    for (auto _ : state) {
        // Alternates 1, 2, 1, 2 from the starting 0, so no call repeats the chip chosen just
        // before it. After an odd number of iterations chip 1 is the one counted below, after an
        // even number chip 2.
        chip = chip == 1 ? 2 : 1;
        model->choose(chip);
    }
    state.counters["inCategory"] = model->count();
}
BENCHMARK(BM_ChooseCategory)->Unit(benchmark::kMillisecond);

// From loading the grid's QML to its first frame on the offscreen window, 1280 x 720.
void BM_MoviesGridFirstFrame(benchmark::State &state)
{
    // Built outside the loop, so its cost is not timed, and it outlives each view that gets a raw
    // pointer to it.
    const auto model = movies();
    int tiles = 0;
    for (auto _ : state) {
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        // Must come before setSource, which creates the root object with these values.
        view.setInitialProperties({{QStringLiteral("browse"), QVariant::fromValue(model.get())}});
        view.resize(1280, 720);
        QSignalSpy swapped(&view, &QQuickWindow::frameSwapped);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Brintle/screens/browse/MarqueeBrowse.qml")));
        view.show();
        // The wait runs an event loop, which lets the window draw, and ends at the first swap or
        // after 20 seconds.
        if (!swapped.wait(20000)) {
            state.SkipWithError("no frame");
            break;
        }
        // A window can swap an empty frame even when its QML failed to load, so a frame alone does
        // not prove that the grid is there.
        if (!view.rootObject()) {
            state.SkipWithError("the grid did not load");
            break;
        }
        // Searching the item tree is not part of the first frame. Timing resumes before the
        // closing brace, so tearing down the view and its engine is timed.
        state.PauseTiming();
        auto *grid = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("tileGrid"));
        auto *content = grid ? grid->property("contentItem").value<QQuickItem *>() : nullptr;
        // Counts the direct children of the content item, whatever they are; a missing grid or
        // content item gives 0.
        tiles = content ? static_cast<int>(content->childItems().size()) : 0;
        state.ResumeTiming();
    }
    state.counters["built"] = tiles;
}
// Waiting for a frame uses little processor time, so the wall clock has to decide the figures.
BENCHMARK(BM_MoviesGridFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// From loading `body` (QML reading `browse`, `app` and the spotlight's `sections`) to its first frame on the offscreen
// window, 1280 x 720; "built" counts the tiles of its grid named `grid` then.
void firstFrame(benchmark::State &state, const QByteArray &body, const char *grid)
{
    const auto model = movies();
    // The spotlight Movies tab's sections: "All" and one per film category.
    QVariantList sections;
    AppState &app = loaded().ui.state();
    // The sections are turned once, before the timed loop, into maps whose keys QML can read as
    // title and items.
    for (const Section &section : spotlightSections(app, *app.views().shown(), MediaKind::movie))
        sections.append(QVariantMap{{QStringLiteral("title"), section.title},
                                    {QStringLiteral("items"), QVariant::fromValue(section.items)}});
    // Deletes the directory with the scene in it when it goes out of scope, so it has to outlive
    // the loop that loads the file.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Scene.qml")));
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no scene file");
        return;
    }
    // The three required properties must match the names given to setInitialProperties below, or
    // the root object is not created. The body reaches them through the id root.
    file.write("import QtQuick\nimport Brintle\nItem {\n  id: root\n  required property BrowseModel browse\n"
               "  required property AppState app\n  required property var sections\n"
               + body + "\n}\n");
    // Closing writes out the buffered text before the view reads the file by its path.
    file.close();
    int tiles = 0;
    for (auto _ : state) {
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setInitialProperties({{QStringLiteral("browse"), QVariant::fromValue(model.get())},
                                   {QStringLiteral("app"), QVariant::fromValue(&app)},
                                   {QStringLiteral("sections"), sections}});
        view.resize(1280, 720);
        QSignalSpy swapped(&view, &QQuickWindow::frameSwapped);
        view.setSource(QUrl::fromLocalFile(file.fileName()));
        view.show();
        if (!swapped.wait(20000)) {
            state.SkipWithError("no frame");
            break;
        }
        if (!view.rootObject()) {
            state.SkipWithError("the scene did not load");
            break;
        }
        state.PauseTiming();
        auto *found = view.rootObject()->findChild<QQuickItem *>(QString::fromLatin1(grid));
        auto *content = found ? found->property("contentItem").value<QQuickItem *>() : nullptr;
        tiles = content ? static_cast<int>(content->childItems().size()) : 0;
        state.ResumeTiming();
    }
    state.counters["built"] = tiles;
}

void BM_SpotlightMoviesFirstFrame(benchmark::State &state)
{
    firstFrame(state, "  SpotlightView { anchors.fill: parent; sections: root.sections; appState: root.app }",
               "tileGrid");
}
BENCHMARK(BM_SpotlightMoviesFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilmWallFirstFrame(benchmark::State &state)
{
    // This body reads neither browse nor sections, but firstFrame still passes both, since the
    // root item requires them.
    firstFrame(state, "  WallHome { anchors.fill: parent; appState: root.app }", "wallGrid");
}
BENCHMARK(BM_FilmWallFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first. It replaces a value set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    // Loading here keeps it out of the benches' own runs and turns a failed load into a message
    // and exit code 1.
    try {
        (void)loaded();
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "the library did not load: %s\n", failure.what());
        return 1;
    }
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
