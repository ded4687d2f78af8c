/*
 * Runs the release-sign tool in a temporary home folder and checks its keys, signatures and
 * printed release entries with parseReleaseKey and verifyReleaseSignature. The steps build on each
 * other: keygen writes a secret key and prints the public one, sign reads the secret key and
 * leaves a .sig file beside the archive, and the verifier needs the archive, that file and the
 * public key together. Other tests cover what the tool must refuse, such as replacing a key, and
 * which texts count as a public key.
 */
#include "services/update/release_key.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace brintle;

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs release-sign with a home folder of the test's own.
ToolRun releaseSign(const QString &home, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    // Left set, these two variables could lead the tool to a key outside the test's home folder.
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("BRINTLE_RELEASE_KEY"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(BRINTLE_BINARY_DIR "/bin/release-sign"), arguments);
    // False after 30 seconds or if the tool never started. The exit code below means nothing then,
    // but the failure is already recorded.
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// A function that returns a value can't use ASSERT, so a file that won't open is reported and read
// as empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Keeps only the read, write and execute bits. A plain file with mode 0100600 gives 0600.
unsigned modeOf(const QString &path)
{
    struct stat info{};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 0777;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

TEST(ReleaseSignTest, SignedArchivesVerifyOnlyWithTheirOwnKey)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());

    const ToolRun keygen = releaseSign(home.path(), {QStringLiteral("keygen")});
    ASSERT_EQ(keygen.exitCode, 0) << keygen.err.toStdString();
    // The key is printed as hex. parseReleaseKey returns an empty array for anything else, which
    // the size check catches.
    const QByteArray publicKey = parseReleaseKey(QString::fromLatin1(keygen.out));
    ASSERT_EQ(publicKey.size(), kReleaseKeyBytes) << keygen.out.toStdString();
    // Where the key goes when no --key is given, under the HOME set above.
    const QString secretPath = home.filePath(QStringLiteral(".config/brintle-release/secret.key"));
    EXPECT_EQ(modeOf(secretPath), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(secretPath).path()), 0700u) << "the key's folder is private";
    // An empty secret can't slip through, because contains() finds an empty array in any output.
    EXPECT_FALSE(keygen.out.contains(readFile(secretPath).trimmed())) << "the secret key is never printed";

    // The public key can be had again later from the stored secret.
    const ToolRun again = releaseSign(home.path(), {QStringLiteral("public-key")});
    EXPECT_EQ(again.out, keygen.out);

    const QString archive = home.filePath(QStringLiteral("brintle-2.0.0-linux-x64.tar.gz"));
    // 14 bytes taken 5,000 times, so 70,000 bytes to sign.
    const QByteArray bytes = QByteArray("archive bytes ").repeated(5000);
    writeFile(archive, bytes);
    const ToolRun sign = releaseSign(home.path(),
                                     {QStringLiteral("sign"), QStringLiteral("--url"),
                                      QStringLiteral("https://brintle.app/downloads/2.0.0"), archive});
    ASSERT_EQ(sign.exitCode, 0) << sign.err.toStdString();
    const QByteArray signature = readFile(archive + QStringLiteral(".sig"));
    // The signature file holds the raw bytes and no text form of them.
    EXPECT_EQ(signature.size(), kReleaseSignatureBytes);

    // What it prints goes into the release list as it stands.
    const auto entries = nlohmann::json::parse(sign.out.toStdString());
    // One entry for the archive, then one for its signature. Both are needed to verify a download.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["name"], "brintle-2.0.0-linux-x64.tar.gz");
    // The address given with --url, a slash and the bare file name. The local folder must not show
    // up in it.
    EXPECT_EQ(entries[0]["browser_download_url"], "https://brintle.app/downloads/2.0.0/brintle-2.0.0-linux-x64.tar.gz");
    EXPECT_EQ(entries[0]["size"], bytes.size());
    // Worked out here from the bytes, so the tool's digest is checked against a second
    // calculation.
    EXPECT_EQ(entries[0]["digest"],
              "sha256:" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString());
    EXPECT_EQ(entries[1]["name"], "brintle-2.0.0-linux-x64.tar.gz.sig");
    EXPECT_EQ(entries[1]["size"], 64);

    // A verifier with this key takes the archive; one with another key, or other bytes, does not.
    QTemporaryDir otherHome;
    // A second home folder has no key yet, so keygen makes a fresh one there.
    const ToolRun otherKey = releaseSign(otherHome.path(), {QStringLiteral("keygen")});
    ASSERT_EQ(otherKey.exitCode, 0) << otherKey.err.toStdString();
    // One call with everything matching, then two that change a single input each: first the key,
    // then the data by one added byte.
    EXPECT_TRUE(verifyReleaseSignature(bytes, signature, publicKey));
    EXPECT_FALSE(verifyReleaseSignature(bytes, signature, parseReleaseKey(QString::fromLatin1(otherKey.out))));
    EXPECT_FALSE(verifyReleaseSignature(bytes + "!", signature, publicKey));
}

TEST(ReleaseSignTest, KeysStayPrivateAndAreNeverReplaced)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString secretPath = home.filePath(QStringLiteral("keys/secret.key"));
    // The "keys" folder doesn't exist yet, so keygen has to create it.
    ASSERT_EQ(releaseSign(home.path(), {QStringLiteral("keygen"), QStringLiteral("--key"), secretPath}).exitCode, 0);
    const QByteArray secret = readFile(secretPath);

    const ToolRun twice = releaseSign(home.path(), {QStringLiteral("keygen"), QStringLiteral("--key"), secretPath});
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_TRUE(twice.err.contains("already exists")) << twice.err.toStdString();
    // The old key must survive the refusal byte for byte. Signatures made with it could not be
    // repeated with a new one.
    EXPECT_EQ(readFile(secretPath), secret);

    // Inside a working tree a key is one commit away from being published.
    const QString inTree =
        QStringLiteral(BRINTLE_SOURCE_DIR "/release-sign-test-%1/secret.key").arg(QCoreApplication::applicationPid());
    // The process id in the folder name keeps test runs at the same time apart.
    const ToolRun refused = releaseSign(home.path(), {QStringLiteral("keygen"), QStringLiteral("--key"), inTree});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("working tree")) << refused.err.toStdString();
    // The refusal has to come before the folder is created, not just before the key is written.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(inTree).path())) << "nothing is made inside the tree";

    // A key others may read is not used.
    const QString archive = home.filePath(QStringLiteral("a.tar.gz"));
    writeFile(archive, "bytes");
    // Mode 0644: the owner may read and write, everyone else may read.
    ASSERT_TRUE(QFile::setPermissions(secretPath,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ReadOther));
    const ToolRun open =
        releaseSign(home.path(), {QStringLiteral("sign"), QStringLiteral("--key"), secretPath, archive});
    EXPECT_EQ(open.exitCode, 1);
    EXPECT_TRUE(open.err.contains("other users")) << open.err.toStdString();
    // The refusal must come before any signature is written.
    EXPECT_FALSE(QFileInfo::exists(archive + QStringLiteral(".sig")));
}

TEST(ReleaseSignTest, PublicKeysAreReadFromHexOnly)
{
    // 64 hex digits make 32 bytes, and both cases of letters are accepted.
    const QString hex = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(parseReleaseKey(hex), QByteArray::fromHex(hex.toLatin1()));
    EXPECT_EQ(parseReleaseKey(QStringLiteral(" ") + hex + QStringLiteral("\n")).size(), kReleaseKeyBytes);
    // One digit short, one too many, the right length with letters that aren't hex, and a space in
    // the middle. QByteArray::fromHex skips characters it doesn't know, so parseReleaseKey has to
    // check the text itself.
    for (const QString &bad : {hex.left(63), hex + QStringLiteral("0"), hex.left(62) + QStringLiteral("zz"), QString(),
                               QStringLiteral("00 11")}) {
        EXPECT_TRUE(parseReleaseKey(bad).isEmpty()) << bad.toStdString();
    }
    // A key one byte short must give a plain false.
    EXPECT_FALSE(verifyReleaseSignature("data", QByteArray(64, '\0'), QByteArray(31, '\0')));
}

} // namespace
