#include "services/diagnostics/detach.h"

#include "services/net/redact.h"

#include <QLoggingCategory>

namespace brintle {

Q_LOGGING_CATEGORY(lcDetached, "brintle.tasks")

void logUnhandled(const QString &label, const std::exception_ptr &failure)
{
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        text = QString::fromUtf8(error.what());
    } catch (...) {
        text = QStringLiteral("a failure that is not an exception");
    }
    qCWarning(lcDetached).noquote() << "unhandled" << label + QLatin1Char(':') << redactUrls(redactSecrets(text));
}

} // namespace brintle
