#pragma once

#include <QString>

namespace brintle {

// A folder that only this user may enter, held open: files are made and renamed relative to
// the open folder, so a path changed under a running download cannot redirect them.
class PrivateFolder
{
public:
    // Creates `path` with mode 0700 (its parents as needed) when missing, and opens it; a
    // folder of this user with wider permissions is narrowed to 0700. Throws a
    // std::runtime_error with a sentence for the user when `path` is a symbolic link, not a
    // folder or not this user's.
    explicit PrivateFolder(const QString &path);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder &) = delete;
    PrivateFolder &operator=(const PrivateFolder &) = delete;

    [[nodiscard]] int fd() const { return m_fd; }
    [[nodiscard]] const QString &path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace brintle
