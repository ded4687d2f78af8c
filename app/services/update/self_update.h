#pragma once

#include "services/net/http_client.h"
#include "services/update/update_check.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace brintle {

// The platform being updated.
enum class UpdateTarget { android, windows, linux, macos };

// The target this build updates itself as: linux on Linux when a release key is built in;
// none otherwise, and then nothing is offered for installing.
[[nodiscard]] std::optional<UpdateTarget> currentUpdateTarget();

// The user's "stop" for downloads: once set it stays set. Copies share the flag; setting it
// also wakes a transfer that is waiting for bytes.
class UpdateCancel
{
public:
    void cancel() const { m_http.cancel(); }
    [[nodiscard]] bool cancelled() const { return m_http.isCancelled(); }
    [[nodiscard]] const HttpCancel &http() const { return m_http; }

private:
    HttpCancel m_http;
};

// Raised by a download that was cancelled.
class UpdateCancelled : public std::runtime_error
{
public:
    UpdateCancelled() : std::runtime_error("Cancelled") {}
};

// The archive to install and the asset holding its detached signature (the archive's name
// followed by ".sig").
struct UpdatePick {
    UpdateAsset archive;
    UpdateAsset signature;

    friend bool operator==(const UpdatePick &, const UpdatePick &) = default;
};

// The archive for `target` among a release's assets, with its signature; none when the
// release has none that carries a SHA-256 digest and a signature. `abis` (Android only) are
// the device's, preferred first. Names are matched without regard to case.
[[nodiscard]] std::optional<UpdatePick> pickAsset(const QList<UpdateAsset> &assets, UpdateTarget target,
                                                  const QStringList &abis = {});

class SelfUpdate
{
public:
    SelfUpdate() = delete;

    // The user's cache folder followed by "/update", made (mode 0700) when missing. Throws a
    // std::runtime_error with a sentence when it is a link or not the user's own folder.
    [[nodiscard]] static QString downloadDir();
    // The same below `cacheRoot`.
    [[nodiscard]] static QString downloadDirIn(const QString &cacheRoot);
};

} // namespace brintle
