#include "boot.h"

#include "engine/ui_engine.h"
#include "services/diagnostics/detach.h"
#include "services/diagnostics/perf_log.h"

#include <QTimer>

// The one symbol the host resolves. Queues the start and answers 0: the boot runs in the
// host's event loop, and a failed boot shows the start-up error screen instead of ending.
extern "C" Q_DECL_EXPORT int brintle_app_main(brintle::UiEngine *engine)
{
    if (!engine)
        return 1;
    brintle::PerfLog::start();
    brintle::BootOptions options;
    // Tests of the program shorten how long closing the window waits for its last sync.
    bool given = false;
    const int closeLimit = qEnvironmentVariableIntValue("BRINTLE_SYNC_CLOSE_LIMIT_MS", &given);
    if (given && closeLimit >= 0)
        options.sync.closeLimit = std::chrono::milliseconds(closeLimit);
    auto *boot = new brintle::Boot(engine, std::move(options), engine);
    QTimer::singleShot(0, boot, [boot] { brintle::detach(boot->start(), QStringLiteral("start-up")); });
    return 0;
}
