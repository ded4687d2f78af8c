#pragma once

// A self-signed certificate and its key, made with the openssl tool for one test run.

#include <QString>
#include <QTemporaryDir>

namespace brintle::test {

class TlsFiles
{
public:
    // The certificate names `host` (DNS) and 127.0.0.1 (IP). Throws when openssl fails.
    explicit TlsFiles(const QString &host = QStringLiteral("provider.test"));

    [[nodiscard]] QString certificate() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    [[nodiscard]] QString key() const { return m_dir.filePath(QStringLiteral("key.pem")); }

private:
    QTemporaryDir m_dir;
};

} // namespace brintle::test
