#pragma once

// Release archives and install folders for the self-update tests, made as the tests run. A test
// that includes this links libarchive and libsodium.

#include "support/release_keys.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryFile>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

namespace brintle::test {

// One member of a tar archive as written, however hostile.
struct TarMember {
    enum class Kind { file, folder, symlink, hardlink, device };
    std::string path;
    Kind kind = Kind::file;
    QByteArray data;
    int mode = 0644;
    std::string target; // symlink and hardlink
};

inline TarMember tarFile(std::string path, QByteArray data, int mode = 0644)
{
    return {std::move(path), TarMember::Kind::file, std::move(data), mode, {}};
}

inline TarMember tarFolder(std::string path)
{
    return {std::move(path), TarMember::Kind::folder, {}, 0755, {}};
}

inline TarMember tarLink(std::string path, std::string target, TarMember::Kind kind = TarMember::Kind::symlink)
{
    return {std::move(path), kind, {}, 0777, std::move(target)};
}

// The bytes of a gzip-compressed tar archive holding `members` in this order.
inline QByteArray makeTarGz(const std::vector<TarMember> &members)
{
    QTemporaryFile out;
    EXPECT_TRUE(out.open());
    archive *a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    EXPECT_EQ(archive_write_open_filename(a, QFile::encodeName(out.fileName()).constData()), ARCHIVE_OK);
    for (const TarMember &member : members) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.path.c_str());
        archive_entry_set_perm(entry, mode_t(member.mode));
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (member.kind) {
        case TarMember::Kind::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, member.data.size());
            break;
        case TarMember::Kind::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case TarMember::Kind::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, member.target.c_str());
            break;
        case TarMember::Kind::hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, member.target.c_str());
            break;
        case TarMember::Kind::device:
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_rdevmajor(entry, 1);
            archive_entry_set_rdevminor(entry, 3);
            break;
        }
        EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << member.path;
        if (member.kind == TarMember::Kind::file && !member.data.isEmpty()) {
            EXPECT_EQ(archive_write_data(a, member.data.constData(), size_t(member.data.size())), member.data.size());
        }
        archive_entry_free(entry);
    }
    EXPECT_EQ(archive_write_close(a), ARCHIVE_OK);
    archive_write_free(a);
    QFile written(out.fileName());
    EXPECT_TRUE(written.open(QIODevice::ReadOnly));
    return written.readAll();
}

// A version of the program for an install folder: a shell script that notes "<version> <pid>"
// in `log` when it starts and "<version> ended" when it is asked to end (SIGTERM), or fails at
// once. `log` holds no character that is special inside double quotes.
inline QByteArray versionProgram(const QString &version, const QString &log, bool failsAtOnce = false)
{
    const QByteArray to = " >> \"" + QFile::encodeName(log) + "\"";
    // Nothing of the test's output stays open in a program that outlives a failed test.
    QByteArray script = "#!/bin/sh\nexec </dev/null >/dev/null 2>&1\necho \"" + version.toUtf8() + " $$\"" + to + "\n";
    if (failsAtOnce)
        return script + "exit 1\n";
    script += "trap 'kill $!; echo \"" + version.toUtf8() + " ended\"" + to + "; exit 0' TERM\n";
    script += "sleep 300 &\nwait $!\n";
    return script;
}

// The members of a release archive of `version`: the program, the update helper and the library.
inline std::vector<TarMember> releaseMembers(const QString &version, const QString &log, bool failsAtOnce = false)
{
    return {tarFolder("brintle/"),
            tarFolder("brintle/bin/"),
            tarFile("brintle/bin/brintle", versionProgram(version, log, failsAtOnce), 0755),
            tarFile("brintle/bin/brintle-update", "helper of " + version.toUtf8(), 0755),
            tarFolder("brintle/lib/"),
            tarFile("brintle/lib/libApp.so", "library " + version.toUtf8()),
            tarLink("brintle/lib/libApp.so.1", "libApp.so")};
}

// Every entry below `folder` (links not followed): its kind, mode and content or target.
inline QMap<QString, QByteArray> snapshotOf(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info{};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
        QByteArray described = QByteArray::number(info.st_mode, 8) + ' ';
        if (S_ISLNK(info.st_mode)) {
            described += QFile::encodeName(QFileInfo(path).symLinkTarget());
        } else if (S_ISREG(info.st_mode)) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            described += file.readAll();
        }
        entries.insert(QDir(folder).relativeFilePath(path), described);
    }
    return entries;
}

inline QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

inline void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions = {})
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    if (permissions) {
        ASSERT_TRUE(file.setPermissions(permissions));
    }
}

inline QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

} // namespace brintle::test
