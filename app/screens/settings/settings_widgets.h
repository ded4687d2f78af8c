#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <optional>

class QQuickItem;

namespace brintle {

// The label of the option equal to `value` (see sameSettingValue), translated; "Custom",
// translated, when none is. `options` are maps of `value` and English `label`.
[[nodiscard]] QString choiceLabel(const QVariant &value, const QVariantList &options);
// The row of the option equal to `value`; -1 for none.
[[nodiscard]] int choiceRow(const QVariant &value, const QVariantList &options);

// What a settings row that picks one value from a fixed list shows, and its dialog. The row is
// stateless: it shows the value its page gives it and reports another value through `chosen`;
// the page writes it and gives the row the stored value again.
class ChoiceRowModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged FINAL)
    // Maps of `value` (in the setting's type) and English `label`, in the dialog's order.
    Q_PROPERTY(QVariantList options READ options WRITE setOptions NOTIFY optionsChanged FINAL)
    // The dialog's title, as shown.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged FINAL)
    Q_PROPERTY(QString label READ label NOTIFY labelChanged FINAL)

public:
    explicit ChoiceRowModel(QObject *parent = nullptr);

    [[nodiscard]] const QVariant &value() const { return m_value; }
    void setValue(const QVariant &value);
    [[nodiscard]] const QVariantList &options() const { return m_options; }
    void setOptions(const QVariantList &options);
    [[nodiscard]] const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    [[nodiscard]] QString label() const { return choiceLabel(m_value, m_options); }

    // Opens the list of options over the window of `context`, focused on the current one;
    // `chosen` follows only for another value.
    Q_INVOKABLE void pick(QQuickItem *context);
    // The same, for code that awaits the dialog: the value chosen, or nothing.
    QCoro::Task<std::optional<QVariant>> choose(QQuickItem *context);

Q_SIGNALS:
    void chosen(const QVariant &value);
    void valueChanged();
    void optionsChanged();
    void titleChanged();
    void labelChanged();

private:
    QVariant m_value;
    QVariantList m_options;
    QString m_title;
};

} // namespace brintle
