#pragma once

#include "services/update/update_check.h"

#include <QByteArray>
#include <QString>

namespace brintle {

// What an update archive may unpack to at most.
struct ArchiveLimits {
    qint64 maxBytes = qint64(1) << 30;
    int maxEntries = 20000;
};

// The folder the update's tree goes to inside the archive and the staging folder.
inline constexpr const char *kArchiveTopFolder = "brintle";

// Checks the downloaded archive at `archivePath` once more (its size and SHA-256 against
// `asset`, its detached signature, kept beside it as "<archive>.sig", against `publicKey`) and
// unpacks that same open file into a new private staging folder beside `appFolder`, on the
// same file system. Returns the staging folder, which holds the new tree as "brintle/" with an
// executable bin/brintle. Only folders, regular files and links that stay inside are taken; any
// other entry, a path leading out, set-id bits or more than `limits` refuse the whole archive.
// On every failure the staging folder is gone again and a std::runtime_error carries a
// sentence for the user. Blocking.
[[nodiscard]] QString stageVerifiedUpdate(const QString &archivePath, const UpdateAsset &asset,
                                          const QByteArray &publicKey, const QString &appFolder,
                                          const ArchiveLimits &limits = {});

} // namespace brintle
