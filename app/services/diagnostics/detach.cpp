#include "services/diagnostics/detach.h"

#include "services/diagnostics/crash_guard.h"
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
    const QString line = QStringLiteral("unhandled ") + label + QStringLiteral(": ") + redactUrls(redactSecrets(text));
    qCWarning(lcDetached).noquote() << line;
    // Kept with the breadcrumbs too, so the next start can tell that something went wrong.
    CrashGuard::log(line);
}

} // namespace brintle
