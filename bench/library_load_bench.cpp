// Time to the loaded library and peak memory for a 135,000-item provider library: first from
// the test provider over HTTP, then, in a new process as on the next start, from the saved copy.
//
//   library_load_bench [--live N --movies N --series N]
//
// Each phase runs in a child process of its own so that its peak RSS is its own.
#include "platform/json_preferences_store.h"
#include "services/diagnostics/perf_log.h"
#include "state/app_state.h"
#include "support/fake_secure_key_store.h"
#include "support/test_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <cstdio>
#include <memory>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// "VmHWM" (peak) or "VmRSS" (now) of this process, in MiB.
double memoryMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

struct Phase {
    std::shared_ptr<JsonPreferencesStore> prefs;
    std::unique_ptr<AppState> state;
};

Phase open(const QString &dir)
{
    Phase phase;
    phase.prefs = std::make_shared<JsonPreferencesStore>(dir + QStringLiteral("/preferences.json"));
    AppStateOptions options;
    options.loader.cacheFolder = dir;
    phase.state = std::make_unique<AppState>(phase.prefs, std::make_shared<test::FakeSecureKeyStore>(), options);
    return phase;
}

// Runs the task to its end on the event loop.
void run(QCoro::Task<> task)
{
    bool done = false;
    auto wrapper = [&](QCoro::Task<> inner) -> QCoro::Task<> {
        co_await std::move(inner);
        done = true;
    };
    auto running = wrapper(std::move(task));
    (void)QTest::qWaitFor([&] { return done; }, 600000);
}

void report(const char *phase, qint64 ms, const AppState &state, double before)
{
    std::printf("%s: %lld ms to the loaded library, %zu items, peak RSS %.0f MiB, RSS when loaded %.0f MiB "
                "(%.0f MiB before loading)%s\n",
                phase, static_cast<long long>(ms), state.library().catalog()->size(), memoryMiB("VmHWM:"),
                memoryMiB("VmRSS:"), before, state.library().loadError() ? " FAILED" : "");
    // Where the time went, as the diagnostics text shows it.
    for (const QString &line : PerfLog::report())
        std::printf("  %s\n", qPrintable(line));
    std::fflush(stdout);
}

int networkPhase(const QString &dir, const QStringList &sizes)
{
    test::TestProviderProcess provider(sizes);
    if (!provider.start(120000)) {
        std::fprintf(stderr, "%s\n", qPrintable(provider.error()));
        return 1;
    }
    PerfLog::start();
    Phase phase = open(dir);
    run(phase.state->init());
    const double before = memoryMiB("VmHWM:");
    QElapsedTimer timer;
    timer.start();
    run(phase.state->addSource(
        Source{QStringLiteral("Large"), SourceType::xtream, provider.baseUrl(), provider.user(), provider.pass()}));
    report("provider", timer.elapsed(), *phase.state, before);
    // The saved copy is written after the library is shown; wait for it before leaving.
    QThreadPool::globalInstance()->waitForDone();
    phase.prefs->flush();
    return phase.state->library().loadError() ? 1 : 0;
}

int cachePhase(const QString &dir)
{
    // The provider is gone: the library can only come from the saved copy, and the quiet
    // refresh that follows fails at once.
    PerfLog::start();
    Phase phase = open(dir);
    const double before = memoryMiB("VmHWM:");
    QElapsedTimer timer;
    timer.start();
    run(phase.state->init());
    (void)QTest::qWaitFor(
        [&] { return phase.state->library().savedAt().has_value() || phase.state->library().loadError(); }, 600000);
    report("saved copy", timer.elapsed(), *phase.state, before);
    (void)QTest::qWaitFor([&] { return !phase.state->library().refreshing(); }, 60000);
    return phase.state->library().savedAt() ? 0 : 1;
}

int runChild(const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    return child.exitCode();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == QLatin1String("--network"))
        return networkPhase(args[1], args.mid(2));
    if (args.size() >= 2 && args[0] == QLatin1String("--cache"))
        return cachePhase(args[1]);

    const QStringList sizes =
        args.isEmpty() ? QStringList{"--live", "20000", "--movies", "100000", "--series", "15000"} : args;
    QTemporaryDir dir;
    if (runChild(QStringList{"--network", dir.path()} + sizes) != 0)
        return 1;
    return runChild({"--cache", dir.path()});
}
