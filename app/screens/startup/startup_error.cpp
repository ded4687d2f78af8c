/*
 * Holds what the boot failure screen shows and does: details redacted once on construction, so the
 * copied text equals the shown text, and retry and clear actions supplied by the caller, either of
 * which may be empty. Clearing runs before the retry, so boot starts again on the emptied data.
 */
#include "screens/startup/startup_error.h"

#include "engine/plugins/preferences_store.h"
#include "services/net/redact.h"
#include "services/provider/provider_url.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStartupError, "brintle.screens.startup")

namespace brintle {

StartupError::StartupError(const QString &details, Action retry, Action clear, QObject *parent)
    : QObject(parent), m_details(redactSecrets(details)), m_retry(std::move(retry)), m_clear(std::move(clear))
{}

void StartupError::retry()
{
    if (m_retry)
        m_retry();
}

void StartupError::copyDetails() const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_details);
}

void StartupError::clearAndRetry()
{
    // A store that cannot be cleared must not keep the user from trying again.
    try {
        if (m_clear)
            m_clear();
    } catch (const std::exception &e) {
        qCWarning(lcStartupError) << "clearing the saved data failed:" << e.what();
    }
    retry();
}

void clearPreferences(PreferencesStore &store)
{
    // Boot may have failed before opening the store, and its keys are needed next.
    if (!store.isOpen())
        store.open();
    for (const QString &key : store.keys())
        store.remove(key);
}

} // namespace brintle
