/*
 * Runs the PIN keypad and the two questions built on it: asking for the existing PIN and choosing
 * a new one. Digits from the pad and the keyboard meet in type(), which calls the validator at the
 * fourth digit and then either emits accepted or clears the entry and shows the refusal. The
 * questions differ in the validator they give to openPad, which wraps the model in a popup and
 * turns its answer into an optional PIN.
 */
#include "widgets/pin_dialog.h"

#include "controls/popup_layer.h"
#include "l10n/l10n.h"
#include "state/profiles_state.h"

#include <QQuickItem>

#include <memory>
#include <utility>

namespace brintle {

PinPadModel::PinPadModel(QString title, QString hint, Validate validate, QObject *parent)
    : QObject(parent), m_title(std::move(title)), m_hint(std::move(hint)), m_validate(std::move(validate))
{}

QString PinPadModel::dotsLabel() const
{
    // Composed from a number, so it stays English.
    return QString::number(count()) + QStringLiteral(" of 4 digits entered");
}

void PinPadModel::type(int digit)
{
    if (digit < 0 || digit > 9 || count() >= kLength)
        return;
    m_entered.append(QChar(u'0' + digit));
    // A new digit takes the previous refusal off the screen. After 1, 2, 3 the method returns
    // below with three dots; a further 4 makes the count 4 and goes on to the check.
    setError({});
    Q_EMIT enteredChanged();
    if (count() < kLength)
        return;
    // A missing validator accepts the entry.
    const std::optional<QString> refusal = m_validate ? m_validate(m_entered) : std::nullopt;
    if (!refusal) {
        Q_EMIT accepted(m_entered);
        return;
    }
    // Emptied before the error is announced, so whoever reacts to errorChanged already finds the
    // pad ready for a new try.
    m_entered.clear();
    setError(*refusal);
    Q_EMIT enteredChanged();
}

void PinPadModel::remove()
{
    if (m_entered.isEmpty())
        return;
    m_entered.chop(1);
    Q_EMIT enteredChanged();
}

bool PinPadModel::key(int key, const QString &text)
{
    // Goes by the typed text and not the key code, so the number row and the numeric keypad work
    // alike. Only ASCII digits pass: '7' minus '0' gives 7.
    if (text.size() == 1 && text.front() >= u'0' && text.front() <= u'9') {
        type(text.front().unicode() - u'0');
        return true;
    }
    if (key == Qt::Key_Backspace) {
        remove();
        return true;
    }
    return false;
}

PinPadModel::Validate PinPadModel::checkWith(ProfilesState *profiles)
{
    // The validator lives in the pad and may outlast the profiles, so it holds a guarded pointer
    // and refuses once they are gone.
    return [profiles = QPointer<ProfilesState>(profiles)](const QString &pin) -> std::optional<QString> {
        if (!profiles)
            return brintle::tr(QStringLiteral("Wrong PIN"));
        switch (profiles->checkPin(pin)) {
        case PinResult::ok:
            return std::nullopt;
        case PinResult::wrong:
            return brintle::tr(QStringLiteral("Wrong PIN"));
        case PinResult::lockedOut:
            // Composed from a number, so it stays English.
            return QStringLiteral("Too many tries. Wait ") + QString::number(profiles->lockedSeconds())
                + QStringLiteral(" seconds.");
        }
        // Reached only by a value outside the cases above; it refuses, and keeps a value returned
        // on every path.
        return brintle::tr(QStringLiteral("Wrong PIN"));
    };
}

void PinPadModel::setError(const QString &error)
{
    // type() clears the error at each digit; without this test errorChanged would go out even when
    // there was none.
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

namespace {

// One keypad dialog: the accepted entry, or nothing when it was left.
QCoro::Task<std::optional<QString>> openPad(QQuickItem *context, QString title, QString hint,
                                            PinPadModel::Validate validate)
{
    auto model = std::make_unique<PinPadModel>(std::move(title), std::move(hint), std::move(validate));
    QVariantMap properties;
    properties.insert(QStringLiteral("pad"), QVariant::fromValue(static_cast<QObject *>(model.get())));
    const QVariant answer = co_await openPopup(context, Popup::Kind::Pin, std::move(properties), std::move(model));
    // An answer that is not a string of exactly four characters counts as leaving the dialog.
    if (answer.typeId() != QMetaType::QString || answer.toString().size() != PinPadModel::kLength)
        co_return std::nullopt;
    co_return answer.toString();
}

} // namespace

QCoro::Task<bool> askPin(QQuickItem *context, ProfilesState *profiles, QString title, QString hint)
{
    if (!profiles || !profiles->hasPin())
        co_return true;
    if (title.isEmpty())
        title = brintle::tr(QStringLiteral("Enter PIN"));
    auto opening = openPad(context, std::move(title), std::move(hint), PinPadModel::checkWith(profiles));
    const std::optional<QString> pin = co_await std::move(opening);
    // The digits are dropped; the caller learns only whether an entry came back.
    co_return pin.has_value();
}

QCoro::Task<std::optional<QString>> askNewPin(QQuickItem *context, QString title)
{
    // The asking screen can go while the first pad is open, so it is held by a guarded pointer and
    // tested before the second pad opens.
    const QPointer<QQuickItem> caller(context);
    if (title.isEmpty())
        title = brintle::tr(QStringLiteral("Choose a PIN"));
    auto first = openPad(context, std::move(title),
                         brintle::tr(QStringLiteral("Four digits. It guards Kids profiles and locked profiles.")),
                         [](const QString &) { return std::nullopt; });
    const std::optional<QString> chosen = co_await std::move(first);
    if (!chosen || !caller || !caller->window())
        co_return std::nullopt;
    auto second = openPad(caller, brintle::tr(QStringLiteral("Enter it again")), {},
                          [pin = *chosen](const QString &again) -> std::optional<QString> {
                              if (again == pin)
                                  return std::nullopt;
                              return brintle::tr(QStringLiteral("The two PINs do not match"));
                          });
    co_return co_await std::move(second);
}

} // namespace brintle
