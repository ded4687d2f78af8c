#pragma once

#include "models/ui_layout.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <array>
#include <optional>
#include <vector>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class SettingsState;

// One layout's card: its texts, and whether it is the layout in force.
class LayoutPickerCard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Cards belong to the layout picker")
    Q_PROPERTY(int layout READ index CONSTANT FINAL)
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(QString label READ label NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString description READ description NOTIFY textsChanged FINAL)
    // English in every language, so a screen reader names the layout as its stored key does.
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY selectedChanged FINAL)
    Q_PROPERTY(bool selected READ selected NOTIFY selectedChanged FINAL)

public:
    explicit LayoutPickerCard(UiLayout layout, QObject *parent = nullptr);

    [[nodiscard]] UiLayout layout() const { return m_layout; }
    [[nodiscard]] int index() const { return m_layout.index(); }
    [[nodiscard]] QString name() const { return m_layout.name(); }
    [[nodiscard]] QString label() const;
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString accessibleLabel() const;
    [[nodiscard]] bool selected() const { return m_selected; }
    void setSelected(bool selected);

Q_SIGNALS:
    void textsChanged();
    void selectedChanged();

private:
    UiLayout m_layout;
    bool m_selected = false;
};

// One group's heading and its cards in rows; an empty cell (null) completes a short last row.
class LayoutPickerGroup : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Groups belong to the layout picker")
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(QString label READ label NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString description READ description NOTIFY textsChanged FINAL)
    // Lists of LayoutPickerCard or null, one list per row.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged FINAL)

public:
    using Rows = std::vector<std::vector<LayoutPickerCard *>>;

    LayoutPickerGroup(LayoutGroup group, std::vector<LayoutPickerCard *> cards, QObject *parent = nullptr);

    [[nodiscard]] LayoutGroup group() const { return m_group; }
    [[nodiscard]] QString name() const { return m_group.name(); }
    [[nodiscard]] QString label() const;
    [[nodiscard]] QString description() const;
    [[nodiscard]] const std::vector<LayoutPickerCard *> &cards() const { return m_cards; }
    [[nodiscard]] const Rows &cells() const { return m_rows; }
    [[nodiscard]] QVariantList rows() const;
    // Rows of `columns` cells; the last one padded with empty cells.
    void arrange(int columns);

Q_SIGNALS:
    void textsChanged();
    void rowsChanged();

private:
    LayoutGroup m_group;
    std::vector<LayoutPickerCard *> m_cards;
    Rows m_rows;
};

// The behaviour of the layout picker: the groups and their cards arranged for the width, `pick`
// behind every card, and the offer to go back to the layout in force before the first change of
// this visit. The current layout is read from the settings whenever it is needed, so a change
// made anywhere (sync, a restored backup) moves the selection at once.
class LayoutPickerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY settingsChanged FINAL)
    // The width the cards share.
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY arrangementChanged FINAL)
    Q_PROPERTY(int columns READ columns NOTIFY arrangementChanged FINAL)
    Q_PROPERTY(qreal cardWidth READ cardWidth NOTIFY arrangementChanged FINAL)
    // Space under each line of cards.
    Q_PROPERTY(int rowGap READ rowGap NOTIFY arrangementChanged FINAL)
    Q_PROPERTY(int columnGap READ columnGap CONSTANT FINAL)
    Q_PROPERTY(QVariantList groups READ groupObjects CONSTANT FINAL)
    Q_PROPERTY(int current READ current NOTIFY currentChanged FINAL)
    Q_PROPERTY(bool offerShown READ offerShown NOTIFY offerChanged FINAL)
    Q_PROPERTY(QString offerText READ offerText NOTIFY offerChanged FINAL)
    Q_PROPERTY(QString offerLabel READ offerLabel NOTIFY offerChanged FINAL)

public:
    static constexpr int kColumnGap = 12;
    static constexpr int kRowGap = 12;
    static constexpr int kLineGap = 10;

    explicit LayoutPickerModel(QObject *parent = nullptr);

    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] qreal width() const { return m_width; }
    void setWidth(qreal width);
    [[nodiscard]] int columns() const { return columnsFor(m_width); }
    [[nodiscard]] qreal cardWidth() const;
    [[nodiscard]] int rowGap() const { return columns() > 1 ? kRowGap : kLineGap; }
    [[nodiscard]] static int columnGap() { return kColumnGap; }
    // 3 from 840, 2 from 640, else one card per line.
    [[nodiscard]] static int columnsFor(qreal width);

    [[nodiscard]] const std::vector<LayoutPickerGroup *> &groups() const { return m_groupList; }
    [[nodiscard]] QVariantList groupObjects() const;
    [[nodiscard]] const LayoutPickerCard *card(UiLayout layout) const { return m_cards[std::size_t(layout.index())]; }
    [[nodiscard]] UiLayout currentLayout() const;
    [[nodiscard]] int current() const { return currentLayout().index(); }
    [[nodiscard]] std::optional<UiLayout> previous() const { return m_previous; }
    [[nodiscard]] bool offerShown() const;
    [[nodiscard]] QString offerText() const;
    [[nodiscard]] QString offerLabel() const;

    // Makes the layout the one in force; the first change of this visit is remembered for the offer.
    void pick(UiLayout layout);
    Q_INVOKABLE void pick(int layout) { pick(UiLayout::fromIndex(layout)); }
    // Back to the remembered layout, which is then forgotten.
    Q_INVOKABLE void goBack();

Q_SIGNALS:
    void settingsChanged();
    void arrangementChanged();
    void currentChanged();
    void offerChanged();

private:
    void refresh();

    QPointer<SettingsState> m_settings;
    qreal m_width = 0;
    // Children of the model.
    std::array<LayoutPickerCard *, UiLayout::count> m_cards{};
    std::vector<LayoutPickerGroup *> m_groupList;
    std::optional<UiLayout> m_previous;
    int m_shownCurrent = -1;
    bool m_shownOffer = false;
};

} // namespace brintle
