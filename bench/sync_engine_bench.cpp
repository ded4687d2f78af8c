// A device's first sync run against the sync server program on this computer, and what one
// preferences write costs once "syncBase" holds the agreed copy of every synced key.
#include "services/sync/sync_engine.h"

#include <nlohmann/json.hpp>

#include "platform/json_preferences_store.h"
#include "state/synced_values.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>

using namespace brintle;

namespace {

constexpr int kPositions = 5000;
constexpr int kWatched = 10000;

// The sync server program beside this one, on a free loopback port, anyone may register.
class ServerProgram
{
public:
    // Blocks until the server has printed its first line, which is taken as its address. Port 0
    // lets the system pick the port, so the address is not known before that line arrives. If the
    // program does not start, or prints nothing for 30 seconds, the constructor throws.
    ServerProgram()
    {
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/brintle-sync-server"),
                        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
                         m_dir.filePath(QStringLiteral("sync.db")), QStringLiteral("--registration"),
                         QStringLiteral("open"), QStringLiteral("--hash-limits"), QStringLiteral("1:8")});
        m_process.setReadChannel(QProcess::StandardOutput);
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(30000))
            throw std::runtime_error("the sync server did not start");
        // Output can arrive in pieces, so the first chunk need not hold a whole line. The loop
        // goes on until a newline is there or 5 seconds pass with nothing new.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {}
        m_url = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~ServerProgram()
    {
        m_process.terminate();
        m_process.waitForFinished();
    }
    ServerProgram(const ServerProgram &) = delete;
    ServerProgram &operator=(const ServerProgram &) = delete;

    [[nodiscard]] const QString &url() const { return m_url; }

private:
    // Declared before the process and so destroyed after it: the folder holding sync.db is removed
    // once the process object is gone.
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_url;
};

// Lets plain code wait for a coroutine: a nested event loop keeps network replies and timers going
// until the task ends, then its value is returned or its exception is thrown again here. T cannot
// be void, because the value is held in an optional.
template<typename T>
T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr failure;
    // The coroutine reaches the captures through the lambda object, so the lambda is a named local
    // that outlives it; a temporary would be gone after the first suspension.
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            failure = std::current_exception();
        }
        loop.quit();
    };
    auto running = runner();
    // A task that finishes without suspending has already called quit(), which does nothing on a
    // loop that is not running. Entering the loop then would wait forever.
    if (!result && !failure)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

// The longest stretch the UI thread spent between waking up and waiting for events again.
class BlockWatch
{
public:
    BlockWatch()
    {
        // This is the current thread's dispatcher, so the watch has to be made on the thread it
        // measures, once the application object exists.
        auto *dispatcher = QAbstractEventDispatcher::instance();
        m_clock.start();
        // m_since starts at 0, so the first stretch runs from construction. Waking at 12 ms and
        // going back to waiting at 15 ms gives a stretch of 3 ms.
        m_awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake,
                                   [this] { m_since = m_clock.nsecsElapsed(); });
        m_asleep = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                    [this] { m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_since); });
    }
    ~BlockWatch()
    {
        QObject::disconnect(m_awake);
        QObject::disconnect(m_asleep);
    }
    BlockWatch(const BlockWatch &) = delete;
    BlockWatch &operator=(const BlockWatch &) = delete;

    [[nodiscard]] double longestMs() const { return double(m_longest) / 1e6; }

private:
    QElapsedTimer m_clock;
    qint64 m_since = 0;
    qint64 m_longest = 0;
    QMetaObject::Connection m_awake;
    QMetaObject::Connection m_asleep;
};

// A device that has watched for a while: resume positions, watched marks and a few settings.
std::shared_ptr<JsonPreferencesStore> filledDevice(const QString &path)
{
    auto prefs = std::make_shared<JsonPreferencesStore>(path);
    prefs->open();
    // The positions are one string of JSON text, beginning
    // {"movie:100000":60000,"movie:100001":60007, while the watched marks below are a real string
    // list.
    QString positions = QStringLiteral("{");
    for (int i = 0; i < kPositions; ++i)
        positions += QStringLiteral("%1\"movie:%2\":%3").arg(i ? "," : "").arg(100000 + i).arg(60000 + i * 7);
    positions += QLatin1Char('}');
    prefs->setString(QStringLiteral("positions"), positions);
    QStringList watched;
    for (int i = 0; i < kWatched; ++i)
        watched << QStringLiteral("movie:%1").arg(200000 + i);
    prefs->setStringList(QStringLiteral("watched"), watched);
    prefs->setStringList(QStringLiteral("favorites"), {QStringLiteral("live:1"), QStringLiteral("movie:100001")});
    prefs->setDouble(QStringLiteral("speed"), 1.25);
    prefs->setString(QStringLiteral("language"), QStringLiteral("it"));
    prefs->flush();
    return prefs;
}

ServerProgram &server()
{
    static ServerProgram program;
    return program;
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Both benchmarks draw from this counter, so no account or file name repeats within a run, even
// when the library calls a benchmark function several times.
int accounts = 0;

// A new account on the server and a new device with data: every key goes up over revision 0.
void firstRun(benchmark::State &state)
{
    double longest = 0;
    for (auto _ : state) {
        const int n = ++accounts;
        SyncApi api(server().url());
        await(api.signIn(QStringLiteral("bench%1@example.org").arg(n), QStringLiteral("bench password"), true,
                         QStringLiteral("bench")));
        auto prefs = filledDevice(folder().filePath(QStringLiteral("prefs-%1.json").arg(n)));

        // Signing in and filling the device come before the watch and the clock, so neither figure
        // includes them.
        BlockWatch watch;
        QElapsedTimer clock;
        clock.start();
        SyncEngine engine(api, prefs, readableSyncedValue);
        const SyncReport report = await(engine.run());
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(report);
        longest = std::max(longest, watch.longestMs());
        prefs->flush();
    }
    // The worst stretch over all iterations, not an average.
    state.counters["longest_block_ms"] = longest;
}
BENCHMARK(firstRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One write of the whole preferences document, as the store does after a turn that wrote (a
// position every 5 s in playback); argument 1 with "syncBase" present.
void preferencesWrite(benchmark::State &state)
{
    const QString path = folder().filePath(QStringLiteral("write-%1.json").arg(++accounts));
    auto prefs = filledDevice(path);
    // Both arguments start from the same data; the sync run is the difference, so comparing the
    // two rows shows what the base adds to a write.
    if (state.range(0) == 1) {
        SyncApi api(server().url());
        await(api.signIn(QStringLiteral("writer%1@example.org").arg(++accounts), QStringLiteral("bench password"), true,
                         QStringLiteral("bench")));
        SyncEngine engine(api, prefs, readableSyncedValue);
        await(engine.run());
    }
    // Writes out what the setup left pending, so that the first timed flush does not pay for it.
    prefs->flush();
    qint64 position = 0;
    for (auto _ : state) {
        prefs->setInt(QStringLiteral("lastTab"), ++position);
        if (!prefs->flush())
            state.SkipWithError("the preferences could not be written");
    }
    state.counters["file_kib"] = double(QFileInfo(path).size()) / 1024.0;
}
BENCHMARK(preferencesWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Needed before any benchmark runs: the server's path comes from the application folder, and
    // the event loops depend on this object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
