/*
 * Matches a setting's value to an entry of its option list and runs the dialog that picks another.
 * choiceRow() is the shared lookup, used for the row's label and for the entry the dialog starts
 * on. pick() awaits choose() and emits chosen for a different value, but leaves m_value alone:
 * only setValue() changes it, so the owner has to hand the new value back.
 */
#include "screens/settings/settings_widgets.h"

#include "controls/popup_layer.h"
#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"
#include "state/setting_values.h"

#include <QQuickItem>
#include <QVariantMap>

namespace brintle {

namespace {

QVariant optionValue(const QVariant &option)
{
    return option.toMap().value(QStringLiteral("value"));
}

} // namespace

int choiceRow(const QVariant &value, const QVariantList &options)
{
    // The first match wins if two options hold equal values.
    for (qsizetype row = 0; row < options.size(); ++row)
        if (sameSettingValue(value, optionValue(options[row])))
            return int(row);
    return -1;
}

QString choiceLabel(const QVariant &value, const QVariantList &options)
{
    const int row = choiceRow(value, options);
    if (row < 0)
        return brintle::tr(QStringLiteral("Custom"));
    return brintle::tr(options[row].toMap().value(QStringLiteral("label")).toString());
}

ChoiceRowModel::ChoiceRowModel(QObject *parent) : QObject(parent)
{
    connect(L10n::instance(), &L10n::changed, this, &ChoiceRowModel::labelChanged);
}

void ChoiceRowModel::setValue(const QVariant &value)
{
    // QVariant's == finds int 1 and double 1.0 equal, so the types are compared too and such a
    // swap still counts as a change.
    if (value.typeId() == m_value.typeId() && value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
    Q_EMIT labelChanged();
}

void ChoiceRowModel::setOptions(const QVariantList &options)
{
    if (options == m_options)
        return;
    m_options = options;
    Q_EMIT optionsChanged();
    Q_EMIT labelChanged();
}

void ChoiceRowModel::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

QCoro::Task<std::optional<QVariant>> ChoiceRowModel::choose(QQuickItem *context)
{
    const QPointer<ChoiceRowModel> self = this;
    // The answer is a row number in the list as shown, so it is resolved against this copy even if
    // setOptions() runs meanwhile.
    const QVariantList options = m_options;
    QVariantList labels;
    for (const QVariant &option : options)
        labels << brintle::tr(option.toMap().value(QStringLiteral("label")).toString());
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), m_title);
    properties.insert(QStringLiteral("entries"), labels);
    // This is -1 for a value outside the options, the case the label shows as "Custom".
    properties.insert(QStringLiteral("current"), choiceRow(m_value, options));
    auto opening = openPopup(context, Popup::Kind::SettingsChoice, std::move(properties));
    const QVariant answer = co_await std::move(opening);
    bool ok = false;
    const int row = answer.toInt(&ok);
    // An empty answer does not convert to a number and leaves `ok` false; with five options only 0
    // to 4 pass.
    if (!self || !ok || row < 0 || row >= options.size())
        co_return std::nullopt;
    co_return optionValue(options[row]);
}

void ChoiceRowModel::pick(QQuickItem *context)
{
    // Passed as parameters because captures would be gone after the first suspension, once pick()
    // has returned.
    auto run = [](QPointer<ChoiceRowModel> self, QQuickItem *context) -> QCoro::Task<> {
        auto choosing = self->choose(context);
        const std::optional<QVariant> value = co_await std::move(choosing);
        // The current entry again writes nothing.
        if (self && value && !sameSettingValue(self->m_value, *value))
            Q_EMIT self->chosen(*value);
    };
    detach(run(this, context), QStringLiteral("settings choice"));
}

} // namespace brintle
