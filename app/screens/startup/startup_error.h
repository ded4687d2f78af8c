#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace brintle {

class PreferencesStore;

// Behind the screen that replaces the whole application when boot fails. It relies on
// nothing boot sets up, and its texts are fixed English: the translation table may be
// exactly what failed.
class StartupError : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the boot sequence")
    Q_PROPERTY(QString details READ details CONSTANT FINAL)
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
    Q_PROPERTY(QString explanation READ explanation CONSTANT FINAL)
    Q_PROPERTY(QString retryLabel READ retryLabel CONSTANT FINAL)
    Q_PROPERTY(QString copyLabel READ copyLabel CONSTANT FINAL)
    Q_PROPERTY(QString clearLabel READ clearLabel CONSTANT FINAL)

public:
    using Action = std::function<void()>;

    // The details are redacted again here: whatever reaches the screen may be copied and sent.
    StartupError(const QString &details, Action retry, Action clear, QObject *parent = nullptr);

    [[nodiscard]] const QString &details() const { return m_details; }
    [[nodiscard]] static QString title() { return QStringLiteral("Brintle couldn't start"); }
    [[nodiscard]] static QString explanation()
    {
        return QStringLiteral("Something went wrong while the app was opening. The details are below; copy them "
                              "if you need to send them in.");
    }
    [[nodiscard]] static QString retryLabel() { return QStringLiteral("Try again"); }
    [[nodiscard]] static QString copyLabel() { return QStringLiteral("Copy details"); }
    [[nodiscard]] static QString clearLabel() { return QStringLiteral("Clear saved data and try again"); }

    // Runs boot again.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void copyDetails() const;
    Q_INVOKABLE void clearAndRetry();

private:
    QString m_details;
    Action m_retry;
    Action m_clear;
};

// Removes every entry of the store: settings, sources, lists and profiles. The secure key
// store and stored files are not the store's, so they stay.
void clearPreferences(PreferencesStore &store);

} // namespace brintle
