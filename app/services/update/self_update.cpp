#include "services/update/self_update.h"

#include "l10n/l10n.h"
#include "services/update/private_folder.h"
#include "services/update/release_key.h"

#include <QStandardPaths>

#include <stdexcept>

namespace brintle {

namespace {

// An asset that may be installed: it has a digest, a plain name and a signature beside it.
struct Candidate {
    QString lowerName;
    const UpdateAsset *archive;
    const UpdateAsset *signature;
};

bool isPlainName(const QString &name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QList<Candidate> candidatesOf(const QList<UpdateAsset> &assets)
{
    QList<Candidate> found;
    for (const UpdateAsset &asset : assets) {
        if (!asset.sha256 || !isPlainName(asset.name))
            continue;
        const QString signatureName = asset.name.toLower() + QStringLiteral(".sig");
        for (const UpdateAsset &other : assets) {
            if (other.name.toLower() == signatureName && isPlainName(other.name)) {
                found.append({asset.name.toLower(), &asset, &other});
                break;
            }
        }
    }
    return found;
}

std::optional<UpdatePick> pickOf(const Candidate *candidate)
{
    if (!candidate)
        return std::nullopt;
    return UpdatePick{*candidate->archive, *candidate->signature};
}

const Candidate *firstEndingWith(const QList<Candidate> &candidates, QLatin1String suffix)
{
    for (const Candidate &candidate : candidates) {
        if (candidate.lowerName.endsWith(suffix))
            return &candidate;
    }
    return nullptr;
}

const Candidate *androidPackage(const QList<Candidate> &candidates, const QStringList &abis)
{
    QList<const Candidate *> packages;
    for (const Candidate &candidate : candidates) {
        if (candidate.lowerName.endsWith(QLatin1String(".apk")))
            packages.append(&candidate);
    }
    for (const QString &abi : abis) {
        const QString suffix = QLatin1Char('-') + abi.toLower() + QStringLiteral(".apk");
        for (const Candidate *package : std::as_const(packages)) {
            if (package->lowerName.endsWith(suffix))
                return package;
        }
    }
    for (const Candidate *package : std::as_const(packages)) {
        if (package->lowerName.contains(QLatin1String("universal")))
            return package;
    }
    return packages.size() == 1 ? packages.first() : nullptr;
}

} // namespace

std::optional<UpdateTarget> currentUpdateTarget()
{
#ifdef Q_OS_LINUX
    if (!builtInReleaseKey().isEmpty())
        return UpdateTarget::linux;
#endif
    return std::nullopt;
}

std::optional<UpdatePick> pickAsset(const QList<UpdateAsset> &assets, UpdateTarget target, const QStringList &abis)
{
    const QList<Candidate> candidates = candidatesOf(assets);
    switch (target) {
    case UpdateTarget::macos:
        return pickOf(firstEndingWith(candidates, QLatin1String("-macos.zip")));
    case UpdateTarget::linux:
        return pickOf(firstEndingWith(candidates, QLatin1String("-linux-x64.tar.gz")));
    case UpdateTarget::windows:
        return pickOf(firstEndingWith(candidates, QLatin1String("-windows-x64.zip")));
    case UpdateTarget::android:
        return pickOf(androidPackage(candidates, abis));
    }
    return std::nullopt;
}

QString SelfUpdate::downloadDir()
{
    return downloadDirIn(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

QString SelfUpdate::downloadDirIn(const QString &cacheRoot)
{
    // Without a cache folder the path would start at the root of the disk.
    if (cacheRoot.isEmpty())
        throw std::runtime_error(
            tr(QStringLiteral("Brintle has no cache folder to download updates into.")).toStdString());
    const PrivateFolder folder(cacheRoot + QStringLiteral("/update"));
    return folder.path();
}

} // namespace brintle
