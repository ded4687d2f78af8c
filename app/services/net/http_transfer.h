#pragma once

// One libcurl exchange, pinned to given addresses; the unit the connection step repeats.

#include "services/net/http_client_io.h"

#include <QByteArray>

#include <chrono>
#include <optional>

namespace brintle {

struct TransferSpec {
    QByteArray url; // encoded
    // Where the connection goes: the address's host and port, or the proxy's.
    QString host;
    int port = 0;
    QByteArray proxy; // empty: no proxy, whatever the environment says
    QByteArray method = "GET";
    QByteArray body;
    HttpHeaders headers;
    qint64 maxBodyBytes = kBodyCapDefault;
    std::optional<std::chrono::steady_clock::time_point> deadline; // of the whole request
    std::chrono::milliseconds timeout{0};                          // the request's limit, for the error text
    // Peek: stop at the first body bytes; the head and the first bytes each wait this long.
    std::optional<std::chrono::milliseconds> peekLimit;
    QString caBundle;
    QByteArray protocols = "http,https"; // libcurl's list of schemes it may use
    std::chrono::milliseconds stallLimit{0};
    std::chrono::milliseconds firstByteLimit{0};
    HttpBodyWriter bodyWriter;
    HttpBodyProgress bodyProgress;
    std::shared_ptr<HttpBodyBudget> bodyBudget;
};

[[nodiscard]] bool isRedirectStatus(int status);

[[nodiscard]] AttemptOutcome runTransfer(const TransferSpec &spec, const QStringList &addresses,
                                         std::optional<std::chrono::milliseconds> connectLimit,
                                         const std::shared_ptr<HttpCancel::State> &cancel,
                                         const CancelCheck &cancelled);

} // namespace brintle
