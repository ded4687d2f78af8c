#pragma once

#include "services/net/http_client.h"
#include "services/update/release_key.h"
#include "services/update/self_update.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace brintle {

struct UpdateDownloadOptions {
    HttpClientOptions http = plainHttp().options();
    // A transfer that gets no byte for this long fails with the HTTP layer's time-out sentence.
    std::chrono::milliseconds stallLimit{60000};
    // The key the archive's signature must verify with (32 bytes).
    QByteArray publicKey = builtInReleaseKey();
    // The most an archive whose size the list does not give may grow to.
    qint64 unlistedSizeCap = qint64(1) << 30;
};

// Received bytes and the expected size (the announced length, else the listed size, else 0),
// on the calling thread.
using UpdateProgress = std::function<void(qint64 received, qint64 expected)>;

// Downloads the picked archive into `folder` (a folder of this user's own, made when
// missing), checks its size against the list, its SHA-256 against the list's digest and its
// detached signature against the release key, and only then moves it to its own name there;
// returns that path. Every failure leaves neither the part file nor an older file of that
// name behind. Throws UpdateCancelled once `cancel` is set (a waiting transfer stops at
// once), else a std::runtime_error whose text is a sentence for the user.
[[nodiscard]] QCoro::Task<QString> downloadUpdate(UpdatePick pick, UpdateCancel cancel, QString folder,
                                                  UpdateProgress progress, UpdateDownloadOptions options = {});

} // namespace brintle
