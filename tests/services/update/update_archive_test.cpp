/*
 * Checks that a downloaded archive is unpacked into a staging folder only if it matches its
 * release, is signed with the right key and holds nothing harmful. The fixture builds an installed
 * app, a download folder and an empty outside folder under one temporary root. Each test makes an
 * archive in memory and sends it through stage, which signs it, stores it and calls
 * stageVerifiedUpdate. After a refusal, expectNothingChanged compares the whole root with its
 * state at the start, so partial work shows up as well.
 */
#include "services/update/update_archive.h"

#include "support/update_archives.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace brintle;
using namespace brintle::test;

namespace {

// The messages below are compared word for word. They also tell the tests which check refused an
// archive, so a refusal for the wrong reason fails.
const QString kName = QStringLiteral("brintle-2.0.0-linux-x64.tar.gz");
const QString kUnsafe =
    QStringLiteral("The update holds a file that does not belong in Brintle's folder, so it was not installed.");
const QString kTooLarge = QStringLiteral("The update is larger than Brintle allows, so it was not installed.");
const QString kIncomplete = QStringLiteral("The update does not contain the Brintle program, so it was not installed.");
const QString kNotSigned =
    QStringLiteral("The download is not signed by the Brintle project, so it was not installed.");
const QString kMismatch = QStringLiteral("The download did not match its checksum, so it was not installed.");

// Holds the result of one attempt: the staging path after a success, or the exception's text after
// a refusal. The other field stays empty.
struct Outcome {
    QString staging;
    QString error;
};

// An installed version 1 in <root>/brintle, an empty folder beside it that no archive may
// reach, and the download folder.
class UpdateArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_app = m_root.filePath(QStringLiteral("brintle"));
        m_outside = m_root.filePath(QStringLiteral("outside"));
        m_downloads = m_root.filePath(QStringLiteral("downloads"));
        writeFile(m_app + QStringLiteral("/bin/brintle"), versionProgram(QStringLiteral("v1"), log()),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(m_app + QStringLiteral("/lib/libApp.so"), "library v1");
        ASSERT_TRUE(QDir().mkpath(m_outside));
        ASSERT_TRUE(QDir().mkpath(m_downloads));
        // Taken after the app's files are written, so later comparisons cover the complete folder.
        m_before = snapshotOf(m_app);
    }

    // The test programs get this path for their log, but nothing here runs them. A log file would
    // be an extra entry in the root and make expectNothingChanged fail.
    [[nodiscard]] QString log() const { return m_root.filePath(QStringLiteral("log")); }
    [[nodiscard]] QString outsidePath() const { return m_outside; }

    // Downloads `bytes` as the release's archive with a signature by `signer`, lets `tamper`
    // change the downloaded file, then stages it.
    Outcome stage(const QByteArray &bytes, const ArchiveLimits &limits = {}, const KeyPair *signer = nullptr,
                  const std::function<void(const QString &archive)> &tamper = {})
    {
        const QString archive = QDir(m_downloads).filePath(kName);
        writeFile(archive, bytes);
        // Signs the unchanged bytes, before tamper runs. Without a signer the fixture's own key is
        // used, which gives a valid signature.
        writeFile(archive + QStringLiteral(".sig"), QByteArray::fromStdString((signer ? *signer : m_key).sign(bytes)));
        if (tamper)
            tamper(archive);
        // Size and digest come from `bytes` and not from the stored file, as a release's listing
        // would have them. A change made by tamper therefore no longer fits the asset.
        const UpdateAsset asset{kName, QStringLiteral("https://dl.test/") + kName, bytes.size(), sha256Hex(bytes)};
        Outcome outcome;
        try {
            // The fixture's public key is passed whoever signed, so an archive signed by another
            // key has to be refused.
            outcome.staging = stageVerifiedUpdate(archive, asset, m_key.publicKey, m_app, limits);
        } catch (const std::exception &error) {
            outcome.error = QString::fromUtf8(error.what());
        }
        return outcome;
    }

    // Nothing but the app folder, the download folder and the empty outside folder is there,
    // and the app folder is as it was.
    void expectNothingChanged() const
    {
        // Hidden entries are listed too, so a staging folder whose name starts with a dot cannot
        // go unnoticed.
        EXPECT_EQ(QDir(m_root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  (QStringList{QStringLiteral("brintle"), QStringLiteral("downloads"), QStringLiteral("outside")}));
        EXPECT_TRUE(QDir(m_outside).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        EXPECT_EQ(snapshotOf(m_app), m_before);
    }

    // gtest creates a new fixture object for each test, so key, folders and snapshot are not
    // shared between tests.
    KeyPair m_key;
    QTemporaryDir m_root;
    QString m_app;
    QString m_outside;
    QString m_downloads;
    QMap<QString, QByteArray> m_before;
};

TEST_F(UpdateArchiveTest, AVerifiedArchiveIsStagedPrivatelyBesideTheAppFolder)
{
    const Outcome outcome = stage(makeTarGz(releaseMembers(QStringLiteral("v2"), log())));
    ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    // Staging has to be a direct sibling of the app folder. That keeps both on one file system,
    // where a rename can exchange them.
    EXPECT_EQ(QFileInfo(outcome.staging).path(), m_root.path());
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(outcome.staging).constData(), &info), 0);
    // The mask includes the setuid, setgid and sticky bits, so the mode must be exactly 0700.
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    const QString staged = outcome.staging + QStringLiteral("/brintle");
    EXPECT_EQ(contentOf(staged + QStringLiteral("/bin/brintle")), versionProgram(QStringLiteral("v2"), log()));
    // The archive's execute bit has to survive unpacking, or the new version could not be started.
    EXPECT_TRUE(QFileInfo(staged + QStringLiteral("/bin/brintle")).isExecutable());
    EXPECT_EQ(contentOf(staged + QStringLiteral("/lib/libApp.so")), "library v2");
    // symLinkTarget returns an absolute path. The result shows that a link which stays inside the
    // app folder is allowed and points into the staged copy.
    EXPECT_EQ(QFileInfo(staged + QStringLiteral("/lib/libApp.so.1")).symLinkTarget(),
              staged + QStringLiteral("/lib/libApp.so"));
    EXPECT_EQ(snapshotOf(m_app), m_before);
    // After a success the staging folder belongs to the caller, so the test removes it.
    QDir(outcome.staging).removeRecursively();
}

// Adds one bad element to an otherwise good release for each row, and expects the matching message
// and an unchanged root.
TEST_F(UpdateArchiveTest, HostileArchivesAreRefusedWithoutATrace)
{
    struct Case {
        const char *label;
        // These members go after the release's own ones, so the bad entry may turn up when good
        // files are already unpacked, and those have to be removed again.
        std::vector<TarMember> extra;
        QString error;
        ArchiveLimits limits{};
        // Takes the release's own bin/brintle out, either to leave the archive without a program
        // or to make room for one that cannot run.
        bool withoutProgram = false;
    };
    // A real folder inside the test's root, so a file that escapes to it would be found by
    // expectNothingChanged.
    const std::string outside = outsidePath().toStdString();
    TarMember device{"brintle/null", TarMember::Kind::device, {}, 0666, {}};
    std::vector<TarMember> many;
    // Adds 19,994 empty files; with the seven members of the release that makes 20,001, one over
    // the limit. If releaseMembers gets more or fewer members, the 7 has to follow.
    for (int i = 0; i < 20001 - 7; ++i)
        many.push_back(tarFile("brintle/many/" + std::to_string(i), {}));
    // A link row may also contain a file that goes through the link, and this is refused even if
    // the link stays inside the tree. The size cap counts the sum: two files of 3000 bytes each
    // fit under 4096, but 6000 together do not.
    const Case cases[] = {
        {"a path going up", {tarFile("../x", "up")}, kUnsafe},
        {"a path going up from inside", {tarFile("brintle/../../x", "up")}, kUnsafe},
        {"an absolute path", {tarFile(outside + "/x", "absolute")}, kUnsafe},
        {"a path outside the top folder", {tarFile("other/x", "beside")}, kUnsafe},
        {"a link to a folder outside, then a file through it",
         {tarLink("brintle/out", outside), tarFile("brintle/out/x", "through")},
         kUnsafe},
        {"a relative link leading out, then a file through it",
         {tarLink("brintle/up", "../outside"), tarFile("brintle/up/x", "through")},
         kUnsafe},
        {"a link into the tree, then a file through it",
         {tarLink("brintle/inside", "lib"), tarFile("brintle/inside/x", "through")},
         kUnsafe},
        {"a hard link out", {tarLink("brintle/h", outside + "/x", TarMember::Kind::hardlink)}, kUnsafe},
        {"a hard link going up", {tarLink("brintle/h", "../outside/x", TarMember::Kind::hardlink)}, kUnsafe},
        {"a device node", {device}, kUnsafe},
        {"a setuid file", {tarFile("brintle/bin/su", "x", 04755)}, kUnsafe},
        {"a setgid file", {tarFile("brintle/bin/sg", "x", 02755)}, kUnsafe},
        {"a file below a file", {tarFile("brintle/lib/libApp.so/x", "below")}, kUnsafe},
        {"the same file twice", {tarFile("brintle/lib/libApp.so", "again")}, kUnsafe},
        {"a file past the size cap", {tarFile("brintle/big", QByteArray(5000, 'x'))}, kTooLarge, {4096, 20000}},
        {"files past the size cap together",
         {tarFile("brintle/a", QByteArray(3000, 'x')), tarFile("brintle/b", QByteArray(3000, 'x'))},
         kTooLarge,
         {4096, 20000}},
        {"20,001 entries", many, kTooLarge},
        {"no bin/brintle", {}, kIncomplete, {}, true},
        {"a bin/brintle that cannot run", {tarFile("brintle/bin/brintle", "#!/bin/sh\n", 0644)}, kIncomplete, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<TarMember> members = releaseMembers(QStringLiteral("v2"), log());
        // Relies on bin/brintle being the third member of the release. If it stayed, the row with
        // a program that cannot run would hold the same file twice and be refused with kUnsafe
        // instead.
        if (c.withoutProgram)
            members.erase(members.begin() + 2);
        members.insert(members.end(), c.extra.begin(), c.extra.end());
        const Outcome outcome = stage(makeTarGz(members), c.limits);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_TRUE(outcome.staging.isEmpty());
        expectNothingChanged();
    }
}

// Uses harmless archive contents throughout, so a refusal can only come from the digest, the
// signature or the way the file is opened.
TEST_F(UpdateArchiveTest, AnArchiveThatNoLongerMatchesItsReleaseIsNotUnpacked)
{
    const QByteArray archive = makeTarGz(releaseMembers(QStringLiteral("v2"), log()));
    const KeyPair stranger;
    const QByteArray forged = makeTarGz(releaseMembers(QStringLiteral("forged"), log()));
    struct Case {
        const char *label;
        // Null stands for the fixture's own key, so only the first row has a wrong signer from the
        // start.
        const KeyPair *signer;
        std::function<void(const QString &)> tamper;
        QString error;
    };
    const Case cases[] = {
        {"signed by another key", &stranger, {}, kNotSigned},
        {"a byte changed after the download", nullptr,
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.seek(100));
             // peek does not move the position, so the write replaces the byte at offset 100.
             // Flipping one bit always changes the byte and keeps the file's length, which leaves
             // the digest to notice it.
             const char byte = file.peek(1).at(0);
             file.write(QByteArray(1, char(byte ^ 0x20)));
         },
         kMismatch},
        {"another archive put in its place after the download", nullptr,
         [&](const QString &path) {
             // The forged archive and its signature fit each other, but neither fits the release.
             // The expected message is the one about the checksum, so the digest is checked before
             // the signature.
             writeFile(path, forged);
             writeFile(path + QStringLiteral(".sig"), QByteArray::fromStdString(stranger.sign(forged)));
         },
         kMismatch},
        {"a longer file", nullptr, [](const QString &path) { writeFile(path, contentOf(path) + "x"); }, kMismatch},
        {"its signature gone", nullptr, [](const QString &path) { QFile::remove(path + QStringLiteral(".sig")); },
         kNotSigned},
        {"its signature cut short", nullptr,
         [](const QString &path) {
             // The archive stays as it was and its digest still matches, so the shortened
             // signature is what gets refused.
             const QString sig = path + QStringLiteral(".sig");
             writeFile(sig, contentOf(sig).left(63));
         },
         kNotSigned},
        {"the archive replaced by a link to the real one", nullptr,
         [this](const QString &path) {
             // The link leads to the right bytes, and the signature still lies beside it. Content
             // checks would pass, so the refusal has to come from opening the archive without
             // following a link.
             const QString real = m_root.filePath(QStringLiteral("real.tar.gz"));
             ASSERT_TRUE(QFile::rename(path, real));
             ASSERT_TRUE(QFile::link(real, path));
         },
         QStringLiteral("The update could not be read, so it was not installed.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome outcome = stage(archive, {}, c.signer, c.tamper);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_TRUE(outcome.staging.isEmpty());
        // The real file was moved into the root, where it would count as an extra entry. Removing
        // a file that is not there just returns false in the other rows.
        QFile::remove(m_root.filePath(QStringLiteral("real.tar.gz")));
        // Clears the archive or the link in its place, so the next row writes a new file and not
        // through an old link.
        QFile::remove(QDir(m_downloads).filePath(kName));
        expectNothingChanged();
    }
}

} // namespace
