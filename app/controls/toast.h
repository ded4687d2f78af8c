#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace brintle {

// The one short notice of a window. NoticeLayer.qml draws it at the bottom, above sheets and
// dialogs, without taking the focus. A new notice replaces the one shown at once; a notice
// goes when its time is up or when the screen that asked for it is gone.
class ToastHost : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY changed FINAL)
    Q_PROPERTY(bool shown READ shown NOTIFY changed FINAL)
    // Moves on with every notice, so the view can play its entrance again.
    Q_PROPERTY(int serial READ serial NOTIFY changed FINAL)
    Q_PROPERTY(int durationMs READ durationMs WRITE setDurationMs NOTIFY durationMsChanged FINAL)

public:
    // A short notice's usual time on screen.
    static constexpr int kDefaultDurationMs = 4000;

    explicit ToastHost(QQuickItem *parent = nullptr);
    ~ToastHost() override;

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] bool shown() const { return m_shown; }
    [[nodiscard]] int serial() const { return m_serial; }
    [[nodiscard]] int durationMs() const { return m_timer.interval(); }
    void setDurationMs(int ms);

    // The host of the window `context` is shown in, if that window has one.
    [[nodiscard]] static ToastHost *of(const QQuickItem *context);

    void show(QQuickItem *context, const QString &text);
    Q_INVOKABLE void hide();

Q_SIGNALS:
    void changed();
    void durationMsChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void forget();

    QString m_text;
    bool m_shown = false;
    int m_serial = 0;
    QTimer m_timer;
    QPointer<QQuickItem> m_owner;
    QMetaObject::Connection m_ownerGone;
    QMetaObject::Connection m_ownerMoved;
};

// Shows `text` unchanged as the short notice at the bottom of the window of `context`,
// replacing the one shown. Nothing is shown when that window has no place for notices.
void toast(QQuickItem *context, const QString &text);

} // namespace brintle
