#pragma once

#include "services/net/http_client.h"
#include "services/update/release_key.h"
#include "services/update/update_archive.h"
#include "services/update/update_check.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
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

class PreferencesStore;

// How an install finds the running program and ends it; the defaults are this process's own.
struct InstallOptions {
    // The running program's path, bin/brintle inside the app folder; empty: this process's own.
    QString executablePath;
    // The process to wait for; 0: this process.
    qint64 processId = 0;
    // The helper that swaps the folders; empty: brintle-update beside the executable.
    QString helperPath;
    QByteArray publicKey = builtInReleaseKey();
    ArchiveLimits limits;
    // How long the new program must run without failing before the old version is let go.
    std::chrono::milliseconds settleTime{15000};
    std::chrono::milliseconds quitDelay{400};
    // Written to disk before quitting, so a change of the last moment is kept.
    std::shared_ptr<PreferencesStore> preferences;
    // Ends the application; empty: QCoreApplication::exit(0).
    std::function<void()> quit;
};

class SelfUpdate
{
public:
    SelfUpdate() = delete;

    // Installs the downloaded archive `file` (its signature beside it as "<file>.sig"), which
    // must still match `archive`'s size and digest: it is verified again, unpacked beside the
    // app folder and handed to brintle-update, which swaps it in once this process has ended;
    // then the application quits (`_quitSoon`). Completes once the helper runs. Throws a
    // std::runtime_error with a sentence for the user, and then nothing has changed.
    [[nodiscard]] static QCoro::Task<void> install(QString file, UpdateAsset archive, UpdateTarget target,
                                                   InstallOptions options = {});

    // Whether this user may create and delete a file in `folder` (the probe ".brintle-write-test").
    [[nodiscard]] static bool _writable(const QString &folder);
    // The same, failing with a sentence that names the folder.
    static void _checkWritable(const QString &folder);
    // Saves the preferences now and again at the end, and ends the application `delay` later.
    static void _quitSoon(const std::shared_ptr<PreferencesStore> &preferences, std::chrono::milliseconds delay,
                          std::function<void()> quit);

    // The user's cache folder followed by "/update", made (mode 0700) when missing. Throws a
    // std::runtime_error with a sentence when it is a link or not the user's own folder.
    [[nodiscard]] static QString downloadDir();
    // The same below `cacheRoot`.
    [[nodiscard]] static QString downloadDirIn(const QString &cacheRoot);
};

} // namespace brintle
