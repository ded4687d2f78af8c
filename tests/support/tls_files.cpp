/*
 * Runs openssl once in the constructor to write a short-lived certificate and its key into the
 * object's temporary folder, so both files are there until the object goes.
 */
#include "support/tls_files.h"

#include <QProcess>

#include <stdexcept>

namespace brintle::test {

TlsFiles::TlsFiles(const QString &host)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder for the certificate");
    QProcess openssl;
    // With -nodes the key is not encrypted and loads without a password. Both names go into
    // subjectAltName because TLS clients look there rather than at the CN.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=") + host,
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:%1,IP:127.0.0.1").arg(host),
                   QStringLiteral("-keyout"), key(), QStringLiteral("-out"), certificate()});
    // This also catches an openssl that could not be started.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
        throw std::runtime_error("openssl could not make a certificate: "
                                 + openssl.readAllStandardError().toStdString());
}

} // namespace brintle::test
