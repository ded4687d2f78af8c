/*
 * Runs the layout picker: one card object per layout, shared between a flat array indexed by
 * layout and the groups that arrange the cards in rows. A new width flows from the model to each
 * group, which announces its rows only if they changed. A pick writes the layout name to the
 * settings, and refresh then reads the current layout back and updates the cards and the offer to
 * return. The settings' own change signal leads to the same refresh, so the picker keeps no copy
 * that decides which layout is in force.
 */
#include "layouts/layout_picker.h"

#include "l10n/l10n.h"
#include "state/settings_state.h"

namespace brintle {

LayoutPickerCard::LayoutPickerCard(UiLayout layout, QObject *parent) : QObject(parent), m_layout(layout)
{
    connect(L10n::instance(), &L10n::changed, this, &LayoutPickerCard::textsChanged);
}

QString LayoutPickerCard::label() const
{
    return brintle::tr(m_layout.label());
}

QString LayoutPickerCard::description() const
{
    return brintle::tr(m_layout.description());
}

QString LayoutPickerCard::accessibleLabel() const
{
    return m_selected ? m_layout.label() + QStringLiteral(", selected") : m_layout.label();
}

// refresh calls this on each card, so the check keeps cards whose state did not move from
// signalling.
void LayoutPickerCard::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    Q_EMIT selectedChanged();
}

// The group only points to the cards; the model is their parent. There are no rows until arrange
// is called.
LayoutPickerGroup::LayoutPickerGroup(LayoutGroup group, std::vector<LayoutPickerCard *> cards, QObject *parent)
    : QObject(parent), m_group(group), m_cards(std::move(cards))
{
    connect(L10n::instance(), &L10n::changed, this, &LayoutPickerGroup::textsChanged);
}

QString LayoutPickerGroup::label() const
{
    return brintle::tr(m_group.label());
}

QString LayoutPickerGroup::description() const
{
    return brintle::tr(m_group.description());
}

QVariantList LayoutPickerGroup::rows() const
{
    QVariantList out;
    for (const auto &row : m_rows) {
        QVariantList cells;
        // An empty cell goes in as a null object, so each row keeps its full number of columns.
        for (LayoutPickerCard *card : row)
            cells.append(QVariant::fromValue<QObject *>(card));
        out.append(QVariant(cells));
    }
    return out;
}

// Five cards in 3 columns give the rows 0, 1, 2 and 3, 4, null.
void LayoutPickerGroup::arrange(int columns)
{
    // The loop steps by this number, so 0 would never end.
    columns = std::max(columns, 1);
    Rows arranged;
    for (std::size_t i = 0; i < m_cards.size(); i += std::size_t(columns)) {
        std::vector<LayoutPickerCard *> row(std::size_t(columns), nullptr);
        for (std::size_t c = 0; c < std::size_t(columns) && i + c < m_cards.size(); ++c)
            row[c] = m_cards[i + c];
        arranged.push_back(std::move(row));
    }
    // Most width changes keep the column count, and then QML need not build its rows again.
    if (arranged == m_rows)
        return;
    m_rows = std::move(arranged);
    Q_EMIT rowsChanged();
}

// The cards must exist before the groups, which pick theirs out of m_cards by layout index. The
// width is still 0 here, so the first arrangement has one column.
LayoutPickerModel::LayoutPickerModel(QObject *parent) : QObject(parent)
{
    for (const UiLayout layout : UiLayout::values())
        m_cards[std::size_t(layout.index())] = new LayoutPickerCard(layout, this);
    for (const LayoutGroup group : LayoutGroup::values()) {
        std::vector<LayoutPickerCard *> cards;
        for (const UiLayout layout : group.members())
            cards.push_back(m_cards[std::size_t(layout.index())]);
        auto *shown = new LayoutPickerGroup(group, std::move(cards), this);
        shown->arrange(columns());
        m_groupList.push_back(shown);
    }
    // The offer's texts contain a translated layout name, so a new language changes them too.
    connect(L10n::instance(), &L10n::changed, this, &LayoutPickerModel::offerChanged);
    refresh();
}

void LayoutPickerModel::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    // Cuts all connections from the old settings to this model, so that only the new ones can
    // trigger refresh.
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = settings;
    if (m_settings)
        connect(m_settings, &SettingsState::changed, this, &LayoutPickerModel::refresh);
    refresh();
    Q_EMIT settingsChanged();
}

void LayoutPickerModel::setWidth(qreal width)
{
    // qFuzzyCompare is relative and of little use near 0, where the width starts; adding 1 to both
    // sides avoids that.
    if (qFuzzyCompare(width + 1, m_width + 1))
        return;
    m_width = width;
    for (LayoutPickerGroup *group : m_groupList)
        group->arrange(columns());
    Q_EMIT arrangementChanged();
}

int LayoutPickerModel::columnsFor(qreal width)
{
    if (width >= 840)
        return 3;
    if (width >= 640)
        return 2;
    return 1;
}

// The gaps lie between the columns only: a width of 900 gives (900 - 24) / 3 = 292, and 700 gives
// (700 - 12) / 2 = 344. A negative width gives 0.
qreal LayoutPickerModel::cardWidth() const
{
    const int n = columns();
    return std::max<qreal>(0, (m_width - qreal(kColumnGap * (n - 1))) / n);
}

QVariantList LayoutPickerModel::groupObjects() const
{
    QVariantList out;
    for (LayoutPickerGroup *group : m_groupList)
        out.append(QVariant::fromValue<QObject *>(group));
    return out;
}

UiLayout LayoutPickerModel::currentLayout() const
{
    return m_settings ? m_settings->layout() : UiLayout(UiLayout::marquee);
}

// Hidden, but not forgotten, when the remembered layout is in force again by any route; choosing
// another one brings the offer back.
bool LayoutPickerModel::offerShown() const
{
    return m_previous && *m_previous != currentLayout();
}

QString LayoutPickerModel::offerText() const
{
    if (!m_previous)
        return {};
    return brintle::trf(QStringLiteral("Not for you? Go back to {name}"),
                        {{QStringLiteral("name"), brintle::tr(m_previous->label())}});
}

QString LayoutPickerModel::offerLabel() const
{
    if (!m_previous)
        return {};
    return brintle::trf(QStringLiteral("Go back to {name}"),
                        {{QStringLiteral("name"), brintle::tr(m_previous->label())}});
}

void LayoutPickerModel::pick(UiLayout layout)
{
    if (!m_settings)
        return;
    const UiLayout current = currentLayout();
    if (layout == current)
        return;
    // Only the first change is remembered: going from A to B to C still offers A. It is stored
    // before the settings change, so a refresh set off by that change already sees it.
    if (!m_previous)
        m_previous = current;
    m_settings->set(QStringLiteral("layout"), layout.name());
    // Does no harm if the settings signal has already run it, as it only announces differences.
    refresh();
}

void LayoutPickerModel::goBack()
{
    if (!m_settings || !m_previous)
        return;
    // Copied because the reset below empties the optional.
    const UiLayout previous = *m_previous;
    m_previous.reset();
    m_settings->set(QStringLiteral("layout"), previous.name());
    refresh();
    // refresh signals only when the offer appears or disappears. If it was already hidden, the
    // texts still become empty here and need their own signal.
    Q_EMIT offerChanged();
}

// m_shownCurrent and m_shownOffer hold what was last announced, so repeated calls stay silent. The
// cards are updated first, so handlers of currentChanged find the selection already moved.
void LayoutPickerModel::refresh()
{
    const UiLayout current = currentLayout();
    for (LayoutPickerCard *card : m_cards)
        card->setSelected(card->layout() == current);
    if (current.index() != m_shownCurrent) {
        m_shownCurrent = current.index();
        Q_EMIT currentChanged();
    }
    const bool offer = offerShown();
    if (offer != m_shownOffer) {
        m_shownOffer = offer;
        Q_EMIT offerChanged();
    }
}

} // namespace brintle
