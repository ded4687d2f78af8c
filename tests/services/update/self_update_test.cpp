/*
 * Checks the decisions made before an update is unpacked: which release file is picked, whether
 * updates are offered at all, and which folder receives the download. Picking is tested on lists
 * of made-up assets, with no network or disk involved. The folder test works on a real temporary
 * tree and uses lstat and chmod to look at modes and links directly.
 */
#include "services/update/self_update.h"

#include "services/update/release_key.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace brintle;

namespace {

// Builds an asset whose address ends in its name. Leaving out the digest gives a release entry
// that must not be picked.
UpdateAsset asset(const char *name, bool withDigest = true)
{
    return {QString::fromUtf8(name), QStringLiteral("https://dl.test/") + QString::fromUtf8(name), 10,
            withDigest ? std::optional<QString>(QStringLiteral("00ff")) : std::nullopt};
}

// The archive's name when one is picked, with its signature checked to be its sibling.
QString picked(const QList<UpdateAsset> &assets, UpdateTarget target, const QStringList &abis = {})
{
    const std::optional<UpdatePick> pick = pickAsset(assets, target, abis);
    // A plain text stands for no pick, so the table can hold this result in the same column as the
    // file names.
    if (!pick)
        return QStringLiteral("(none)");
    // Both names are lowered first, since a release may write them differently:
    // "Brintle-2.0-MacOS.ZIP" belongs to "brintle-2.0-macos.zip.SIG".
    EXPECT_EQ(pick->signature.name.toLower(), pick->archive.name.toLower() + QStringLiteral(".sig"));
    return pick->archive.name;
}

TEST(SelfUpdateTest, PicksTheSignedArchiveWithADigestForEachTarget)
{
    // The first linux archive has no digest and must be passed over, although its signature is
    // listed. The second one, in capitals, is then the expected pick.
    const QList<UpdateAsset> desktop = {
        asset("brintle-2.0-linux-x64.tar.gz", false),
        asset("brintle-2.0-linux-x64.tar.gz.sig"),
        asset("brintle-2.0-LINUX-X64.TAR.GZ"),
        asset("brintle-2.0-linux-x64.tar.gz.sig"),
        asset("Brintle-2.0-MacOS.ZIP"),
        asset("brintle-2.0-macos.zip.SIG"),
        asset("brintle-2.0-windows-x64.zip"),
        asset("brintle-2.0-windows-x64.zip.sig"),
    };
    struct Case {
        const char *label;
        QList<UpdateAsset> assets;
        UpdateTarget target;
        QStringList abis;
        QString expected;
    };
    // The armeabi-v7a package comes first in this list, while the device's list below starts with
    // arm64-v8a. Expecting the arm64 package shows that the device's order decides and not the
    // release's.
    const QList<UpdateAsset> apks = {
        asset("brintle-armeabi-v7a.apk"),   asset("brintle-armeabi-v7a.apk.sig"), asset("brintle-arm64-v8a.apk"),
        asset("brintle-arm64-v8a.apk.sig"), asset("brintle-universal.apk"),       asset("brintle-universal.apk.sig"),
    };
    const QStringList abis = {QStringLiteral("arm64-v8a"), QStringLiteral("armeabi-v7a")};
    // A name with a slash or backslash is a path and not a plain file name, so it gives no pick,
    // and the backslash is refused for linux too. For android, a lone package of another ABI is
    // still taken, but with two of them and no universal one there is no basis for a choice.
    const Case cases[] = {
        {"linux: the first one with a digest, in any case",
         desktop,
         UpdateTarget::linux,
         {},
         QStringLiteral("brintle-2.0-LINUX-X64.TAR.GZ")},
        {"macos: upper-case names", desktop, UpdateTarget::macos, {}, QStringLiteral("Brintle-2.0-MacOS.ZIP")},
        {"windows", desktop, UpdateTarget::windows, {}, QStringLiteral("brintle-2.0-windows-x64.zip")},
        {"an archive without its signature",
         {asset("brintle-2.0-linux-x64.tar.gz")},
         UpdateTarget::linux,
         {},
         QStringLiteral("(none)")},
        {"only an archive without a digest",
         {asset("brintle-2.0-linux-x64.tar.gz", false), asset("brintle-2.0-linux-x64.tar.gz.sig")},
         UpdateTarget::linux,
         {},
         QStringLiteral("(none)")},
        {"a name with a slash",
         {asset("../brintle-2.0-linux-x64.tar.gz"), asset("../brintle-2.0-linux-x64.tar.gz.sig")},
         UpdateTarget::linux,
         {},
         QStringLiteral("(none)")},
        {"a name with a backslash",
         {asset("x\\brintle-2.0-linux-x64.tar.gz"), asset("x\\brintle-2.0-linux-x64.tar.gz.sig")},
         UpdateTarget::linux,
         {},
         QStringLiteral("(none)")},
        {"android: the first ABI of the device", apks, UpdateTarget::android, abis,
         QStringLiteral("brintle-arm64-v8a.apk")},
        {"android: the universal package without a matching ABI",
         apks,
         UpdateTarget::android,
         {QStringLiteral("x86_64")},
         QStringLiteral("brintle-universal.apk")},
        {"android: a single package of another ABI",
         {asset("brintle-x86.apk"), asset("brintle-x86.apk.sig")},
         UpdateTarget::android,
         abis,
         QStringLiteral("brintle-x86.apk")},
        {"android: two packages of other ABIs",
         {asset("brintle-x86.apk"), asset("brintle-x86.apk.sig"), asset("brintle-mips.apk"),
          asset("brintle-mips.apk.sig")},
         UpdateTarget::android,
         abis,
         QStringLiteral("(none)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(picked(c.assets, c.target, c.abis), c.expected);
    }
}

// Compares the two conditions with each other instead of expecting a fixed answer, so the test
// holds for builds with and without a key.
TEST(SelfUpdateTest, AnUpdateTargetOnlyWithABuiltInKey)
{
    // The tests are built without a release key; a build with one offers linux.
    EXPECT_EQ(currentUpdateTarget().has_value(), !builtInReleaseKey().isEmpty());
    if (currentUpdateTarget()) {
        EXPECT_EQ(*currentUpdateTarget(), UpdateTarget::linux);
    }
}

// Goes through the states the folder can be in: missing, too open, a link, a file, and owned by
// another user. The first two are put right, the others end in an exception.
TEST(SelfUpdateTest, TheDownloadFolderIsTheUsersOwn)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());

    // Made with its parents, for this user alone.
    const QString cache = root.filePath(QStringLiteral("cache/brintle"));
    const QString folder = SelfUpdate::downloadDirIn(cache);
    EXPECT_EQ(folder, cache + QStringLiteral("/update"));
    // lstat looks at the entry itself and does not follow a link, so S_ISDIR proves that a real
    // folder was made.
    struct stat info{};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask keeps just the permission bits; 0700 leaves nothing for the group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder of ours left open to others is narrowed again.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    EXPECT_EQ(SelfUpdate::downloadDirIn(cache), folder);
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A link planted where the folder goes is refused, and nothing is made where it points.
    const QString planted = root.filePath(QStringLiteral("planted"));
    // The link's target is a real folder of the same user, so ownership alone would not give the
    // link away.
    const QString target = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(planted));
    ASSERT_TRUE(QDir().mkpath(target));
    // Sets the mode explicitly, so the umask has no say in it. Narrowing through the link would
    // turn 0755 into 0700, which the check further down would notice.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(target, planted + QStringLiteral("/update")));
    // EXPECT_THROW cannot look at the text, so the message is compared in a handler. ADD_FAILURE
    // covers the case that the call returns normally.
    try {
        (void)SelfUpdate::downloadDirIn(planted);
        ADD_FAILURE() << "a link must not be used as the download folder";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("Brintle cannot use the folder %1/update for updates: it is a link or belongs to "
                                 "someone else.")
                      .arg(planted));
    }
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u) << "the link's target is left as it was";
    // An empty target shows that nothing was created through the link before it was refused.
    EXPECT_TRUE(QDir(target).isEmpty());

    // A file where the folder goes is refused too.
    const QString withFile = root.filePath(QStringLiteral("with-file"));
    ASSERT_TRUE(QDir().mkpath(withFile));
    // Opening for writing creates an empty file under the name that the folder would need.
    QFile blocker(withFile + QStringLiteral("/update"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW((void)SelfUpdate::downloadDirIn(withFile), std::runtime_error);

    // With an empty base the folder would be "/update", directly below the root of the file
    // system.
    EXPECT_THROW((void)SelfUpdate::downloadDirIn(QString()), std::runtime_error);

    // Someone else's folder is refused; only root can make one here.
    if (::geteuid() == 0) {
        // Only the inner folder is given away; its parent still belongs to root. The refusal
        // therefore depends on the owner of the update folder itself.
        const QString foreign = root.filePath(QStringLiteral("foreign"));
        ASSERT_TRUE(QDir().mkpath(foreign + QStringLiteral("/update")));
        ASSERT_EQ(::chown(QFile::encodeName(foreign + QStringLiteral("/update")).constData(), 65534, 65534), 0);
        EXPECT_THROW((void)SelfUpdate::downloadDirIn(foreign), std::runtime_error);
    }
}

} // namespace
