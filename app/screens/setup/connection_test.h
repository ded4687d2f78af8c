#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace brintle {

class HttpClient;

// One run of "Test connection" for an address: the dialog's title, and the report of
// diagnoseConnection over the provider client once it is done. ConnectionTestDialog.qml
// draws it.
class ConnectionTest : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the setup screen's connection test")
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
    Q_PROPERTY(bool running READ running NOTIFY finished FINAL)
    Q_PROPERTY(QString report READ report NOTIFY finished FINAL)

public:
    // `client` null: the shared provider client. It must outlive the run.
    explicit ConnectionTest(QUrl url, HttpClient *client = nullptr, QObject *parent = nullptr);

    [[nodiscard]] const QUrl &url() const { return m_url; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] const QString &report() const { return m_report; }

    // Starts the check; `finished` follows.
    void start();

Q_SIGNALS:
    void finished();

private:
    QCoro::Task<> run();

    QUrl m_url;
    HttpClient *m_client;
    bool m_running = false;
    QString m_report;
};

} // namespace brintle
