#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QQuickItem;

namespace brintle {

class ProfilesState;

// The state of the PIN keypad: up to four digits and the last refusal. At the fourth digit the
// entry is checked: accepted ends the dialog with it, refused shows the reason and empties the
// dots. PinDialog.qml draws it.
class PinPadModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Keypads are opened by askPin and askNewPin")
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
    Q_PROPERTY(QString hint READ hint CONSTANT FINAL)
    Q_PROPERTY(int count READ count NOTIFY enteredChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)
    // "2 of 4 digits entered": the dots' accessible name.
    Q_PROPERTY(QString dotsLabel READ dotsLabel NOTIFY enteredChanged FINAL)

public:
    static constexpr int kLength = 4;

    // The refusal of an entry, or nothing when it is accepted.
    using Validate = std::function<std::optional<QString>(const QString &pin)>;

    PinPadModel(QString title, QString hint, Validate validate, QObject *parent = nullptr);

    [[nodiscard]] const QString &title() const { return m_title; }
    [[nodiscard]] const QString &hint() const { return m_hint; }
    [[nodiscard]] const QString &entered() const { return m_entered; }
    [[nodiscard]] int count() const { return int(m_entered.size()); }
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] QString dotsLabel() const;

    // Types one digit 0 to 9; ignored once four are entered.
    Q_INVOKABLE void type(int digit);
    // Removes the last digit; the error stays on screen.
    Q_INVOKABLE void remove();
    // A key from the keyboard: a typed digit or Backspace is used (true); anything else is left
    // to the focus and the dialog (false).
    Q_INVOKABLE bool key(int key, const QString &text);

    // Checks the entry against the profiles' PIN, with its lock-out.
    [[nodiscard]] static Validate checkWith(ProfilesState *profiles);

Q_SIGNALS:
    void accepted(const QString &pin);
    void enteredChanged();
    void errorChanged();

private:
    void setError(const QString &error);

    QString m_title;
    QString m_hint;
    Validate m_validate;
    QString m_entered;
    QString m_error;
};

// Asks for the PIN before a guarded action: true when it was entered, false when the dialog was
// left. Without a PIN it is true at once and nothing is shown. `title` empty means "Enter PIN".
QCoro::Task<bool> askPin(QQuickItem *context, ProfilesState *profiles, QString title = {}, QString hint = {});

// Lets the user choose a new PIN, entered twice: the PIN, or nothing when a dialog was left or
// the screen that asked is gone. `title` empty means "Choose a PIN".
QCoro::Task<std::optional<QString>> askNewPin(QQuickItem *context, QString title = {});

} // namespace brintle
