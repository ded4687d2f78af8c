#pragma once

#include "services/catalog/channel_filter.h"
#include "services/catalog/countries.h"
#include "services/catalog/vod_filter.h"
#include "state/shown_views.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <utility>
#include <vector>

class QQuickItem;

namespace brintle {

class AppState;

// The sections of the two filter sheets: the channel sheet shows quality, country, language,
// showOnly and order; a film sheet rating, year, language, showOnly and order.
enum class FilterSection { quality, country, language, showOnly, order, rating, year };

using CountryCounts = std::vector<std::pair<const Country *, int>>;

struct FilterChip {
    QString label;
    bool selected = false;
    bool operator==(const FilterChip &) const = default;
};

struct SheetSection {
    FilterSection kind = FilterSection::quality;
    QString heading;
    std::vector<FilterChip> chips;
};

// Countries and languages are offered up to this many, the ones with the most items.
inline constexpr int kOfferedMost = 24;

// The sheet's title and the bar's hint: "Filter channels", or the list's noun translated.
[[nodiscard]] QString filterTitle(const QString &list, const QString &noun);

// What each sheet shows for a filter and the counts found in the list. A country or language
// section comes only when something was found, and then starts with "All".
[[nodiscard]] std::vector<SheetSection> channelSections(const ChannelFilter &filter, const CountryCounts &countries,
                                                        const LanguageCounts &languages);
[[nodiscard]] std::vector<SheetSection> vodSections(const VodFilter &filter, const LanguageCounts &languages);

// The new record for choosing chip `index` of a section, built from `filter`; the filter itself
// when there is no such chip.
[[nodiscard]] ChannelFilter channelChoice(const ChannelFilter &filter, FilterSection section, int index,
                                          const CountryCounts &countries, const LanguageCounts &languages);
[[nodiscard]] VodFilter vodChoice(const VodFilter &filter, FilterSection section, int index,
                                  const LanguageCounts &languages);

// The chips of one section for QML. Its rows change in place while the labels stay the same, so
// a chip keeps its focus when a choice only moves the selection.
class FilterChipList : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Chips come from the filter sheets")

public:
    // Not "label": a chip delegate is a FocusSurface, which has one.
    enum Roles { CaptionRole = Qt::UserRole + 1, ChosenRole };

    explicit FilterChipList(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    void set(std::vector<FilterChip> chips);
    [[nodiscard]] const std::vector<FilterChip> &chips() const { return m_chips; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<FilterChip> m_chips;
};

// The behaviour of both filter sheets: the sections for the filter of `list` ("live" for the
// channel filter, else the film list's key), rebuilt whenever the state announces a change, and
// every choice handed to the state at once. Holds no filter of its own.
class FilterSheetModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by showChannelFilterSheet and showVodFilterSheet")
    Q_PROPERTY(QString title READ title NOTIFY textsChanged FINAL)
    // "Clear all" is offered while the filter is on.
    Q_PROPERTY(bool clearEnabled READ clearEnabled NOTIFY filterChanged FINAL)

public:
    enum Roles { KindRole = Qt::UserRole + 1, HeadingRole, ChipsRole };

    explicit FilterSheetModel(QObject *parent = nullptr);
    ~FilterSheetModel() override;

    [[nodiscard]] static QString liveList() { return QStringLiteral("live"); }

    void setAppState(AppState *state);
    void setList(const QString &list) { m_list = list; }
    void setNoun(const QString &noun) { m_noun = noun; }
    [[nodiscard]] bool live() const { return m_list == liveList(); }

    [[nodiscard]] QString title() const;
    [[nodiscard]] bool clearEnabled() const;
    [[nodiscard]] const std::vector<SheetSection> &sections() const { return m_sections; }
    // The countries found in the shown live list, worked out once per shown catalog.
    [[nodiscard]] const CountryCounts &countries();
    // How many times the countries were counted.
    [[nodiscard]] int countryCounts() const { return m_countryCounts; }

    // The chip the focus starts on: the chosen one of the first section, else its first.
    Q_INVOKABLE [[nodiscard]] int initialChip() const;
    Q_INVOKABLE void choose(int section, int index);
    Q_INVOKABLE void clearAll();

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void textsChanged();
    void filterChanged();

private:
    void rebuild();

    QPointer<AppState> m_state;
    QString m_list = liveList();
    QString m_noun;
    std::vector<SheetSection> m_sections;
    std::vector<FilterChipList *> m_chipLists;
    CatalogPtr m_countriesOf;
    CountryCounts m_countries;
    int m_countryCounts = 0;
};

// Opens the sheet of `list`'s filter and ends when it closes; see showChannelFilterSheet.
QCoro::Task<> showFilterSheet(QQuickItem *context, AppState *state, QString list, QString noun);

} // namespace brintle
