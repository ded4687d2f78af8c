#pragma once

#include "models/media.h"
#include "services/net/http_client.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace brintle {

struct StreamCheckOptions {
    // Each probe: connecting, the answer's head and its first bytes.
    std::chrono::milliseconds probeLimit{8000};
    HttpClientOptions http;
    // Cancelling it ends the probes in flight at once instead of letting them run out.
    HttpCancel cancel;
};

// True ends the check: running probes finish unreported and no new one starts.
using StreamCheckStop = std::function<bool()>;
// An item, its problem (none: it looks like a stream) and how many items finished so far.
using StreamCheckResult = std::function<void(const MediaItemPtr &, const std::optional<QString> &, int)>;

inline constexpr int kMaxStreamCheckWorkers = 32;

// Probes `items` with `workers` (1 to 32) probes at a time, in list order, reporting each result
// as it arrives. The workers are tasks on the calling thread sharing one next index; no locks.
QCoro::Task<> checkStreams(MediaList items, StreamCheckStop stop, StreamCheckResult onResult, int workers,
                           StreamCheckOptions options = {});

// What is wrong with an item's stream, judged from its first 2,048 bytes: "bad address",
// "HTTP <code>", "no data", "not a stream", "timed out" or "unreachable"; none when it looks
// fine or has no address. udp and rtp addresses cannot be asked over HTTP and count as fine;
// an address the player cannot open is a bad address without a probe.
QCoro::Task<std::optional<QString>> streamProblem(MediaItemPtr item, StreamCheckOptions options = {});

} // namespace brintle
