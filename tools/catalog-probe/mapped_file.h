#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>

// A file read through a private read-only mapping: no copy of its bytes, and pages the reading
// is done with can be handed back before the rest is built. Kept mapped for the process's life.
class MappedFile
{
public:
    // Throws std::runtime_error with the reason when the file can't be read.
    explicit MappedFile(const QString &path);

    // The bytes, not owned: valid for as long as the process runs.
    [[nodiscard]] QByteArray bytes() const { return QByteArray::fromRawData(m_data, qsizetype(m_size)); }

    // Drops the whole pages inside `part` from memory; reading them again would read the file.
    void letGo(QByteArrayView part) const;

private:
    const char *m_data = nullptr;
    std::size_t m_size = 0;
};
