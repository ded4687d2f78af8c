#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Puts the real theme and TV mode in place for a control test, and back to the defaults.
class ThemeFixture : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ThemeFixture(QObject *parent = nullptr) : QObject(parent) {}

    // A layout by its stored key ("marquee", "tonight"...), TV mode, and an accent when valid.
    Q_INVOKABLE void use(const QString &layout, bool tv, const QColor &accent = QColor());
    Q_INVOKABLE void reset() { use(QStringLiteral("marquee"), false); }
    Q_INVOKABLE static void useLanguage(const QString &code);
};

// Key events a test case cannot make: a key held down, with its auto-repeats.
class KeyFixture : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit KeyFixture(QObject *parent = nullptr) : QObject(parent) {}

    // Presses `key` in the window of `item`, repeats it `repeats` times, then releases it.
    Q_INVOKABLE static void hold(QQuickItem *item, int key, int repeats);
    // A press and release of a key the test case's own keyClick cannot make (remote keys).
    Q_INVOKABLE static void click(QQuickItem *item, int key) { hold(item, key, 0); }
};

// Runs the C++ popup and notice calls the way a screen's code does.
class PopupFixture : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool finished READ finished NOTIFY finishedChanged FINAL)
    Q_PROPERTY(bool answer READ answer NOTIFY finishedChanged FINAL)

public:
    explicit PopupFixture(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] bool finished() const { return m_finished; }
    [[nodiscard]] bool answer() const { return m_answer; }

    Q_INVOKABLE void confirm(QQuickItem *context, const QString &title, const QString &message, const QString &action);
    Q_INVOKABLE static void toast(QQuickItem *context, const QString &text);

Q_SIGNALS:
    void finishedChanged();

private:
    bool m_finished = false;
    bool m_answer = false;
};
