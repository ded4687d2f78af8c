#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace brintle {

// Lets Return and keypad Enter press a Templates button, which on its own takes only Space and
// Select: every activate key of the key table presses every button. ThemeButton carries one.
class ButtonKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *button READ button WRITE setButton NOTIFY buttonChanged FINAL)

public:
    explicit ButtonKeys(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] QQuickItem *button() const { return m_button; }
    void setButton(QQuickItem *button);

Q_SIGNALS:
    void buttonChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickItem> m_button;
};

} // namespace brintle
