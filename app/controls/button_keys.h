#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace brintle {

// Lets Return and keypad Enter press a Templates button, which on its own takes only Space and
// Select: every activate key of the key table presses every button. ThemeButton carries one.
// It also tells when the button shows its focus ring: while it holds the focus that the keyboard,
// a remote or the application gave it, not a pointer (as desktop toolkits do). A click takes the
// ring away and a key pressed on the button brings it back; the window losing and regaining the
// focus leaves it as it was.
class ButtonKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *button READ button WRITE setButton NOTIFY buttonChanged FINAL)
    Q_PROPERTY(bool ring READ ring NOTIFY ringChanged FINAL)

public:
    explicit ButtonKeys(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] QQuickItem *button() const { return m_button; }
    void setButton(QQuickItem *button);
    [[nodiscard]] bool ring() const { return m_ring; }

Q_SIGNALS:
    void buttonChanged();
    void ringChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setRing(bool ring);

    QPointer<QQuickItem> m_button;
    bool m_ring = false;
    // How the button last got the focus: by a pointer or otherwise.
    bool m_pointerFocus = false;
};

} // namespace brintle
