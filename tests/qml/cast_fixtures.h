#pragma once

#include "services/cast/cast_service.h"
#include "support/fake_cast_receiver.h"

#include <QObject>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtQml/qqmlregistration.h>

// The cast sheet over a controller of its own: a search the test finishes or fails by hand, and
// a receiver over TLS on 127.0.0.1 as the first device found.
class CastSheetFixture : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool started READ started NOTIFY changed FINAL)
    Q_PROPERTY(bool closed READ closed NOTIFY changed FINAL)

public:
    explicit CastSheetFixture(QObject *parent = nullptr);
    ~CastSheetFixture() override;

    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] bool closed() const { return m_closed; }

    // Opens the sheet the way the player does; its started action closes it.
    Q_INVOKABLE void open(QQuickItem *context);
    // Ends the running search with the first `count` of two devices, or with a failure.
    Q_INVOKABLE void finishSearch(int count);
    Q_INVOKABLE void failSearch(const QString &text);
    // The receiver keeps its status to itself, so starting it times out.
    Q_INVOKABLE void withholdStatus(bool withhold) { m_receiver.withholdStatus = withhold; }
    // Receivers are pinned and consents kept from now on, in preferences of the fixture's own.
    Q_INVOKABLE void keepTrust();
    // Messages of one type the receiver got, such as "LOAD".
    Q_INVOKABLE [[nodiscard]] int received(const QString &type) const;
    // The receiver has named its media session: pause and play reach it only from then on.
    Q_INVOKABLE [[nodiscard]] bool sessionKnown() const { return m_cast.mediaSessionId().has_value(); }

Q_SIGNALS:
    void changed();
    void searchEnds();

private:
    QTemporaryDir m_dir;
    brintle::test::FakeCastReceiver m_receiver;
    brintle::CastController m_cast;
    int m_count = 0;
    QString m_failure;
    bool m_started = false;
    bool m_closed = false;
};
