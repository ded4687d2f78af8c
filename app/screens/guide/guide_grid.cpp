/*
 * Turns live channels and their programmes into rows, placed cells and ruler labels for the grid's
 * view, and sends presses and focus back out. The view reads channels through the model's roles
 * and asks cells() for a row's programmes, which are looked up in the app state at that moment and
 * not kept here. Ruler and cells share one geometry, so they line up. A change in the app state or
 * settings ends in bump(), whose new revision makes the view read again. A press checks the clock,
 * then goes to the screen's callback, the navigator or the programme sheet.
 */
#include "screens/guide/guide_grid.h"

#include "navigation/navigator.h"
#include "services/diagnostics/detach.h"
#include "services/guide/time_format.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/programme_sheet.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickItem>

namespace brintle {

GuideGridModel::GuideGridModel(QObject *parent) : QAbstractListModel(parent) {}

GuideGridModel::~GuideGridModel() = default;

void GuideGridModel::setApp(AppState *app)
{
    if (app == m_app)
        return;
    // The old connection goes first, or a replaced state would still bump this grid. On the first
    // call the connection is empty and this does nothing.
    disconnect(m_appChanged);
    m_app = app;
    if (m_app)
        m_appChanged = connect(m_app, &AppState::changed, this, &GuideGridModel::bump);
    Q_EMIT inputsChanged();
    bump();
}

void GuideGridModel::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    disconnect(m_settingsChanged);
    m_settings = settings;
    if (m_settings)
        m_settingsChanged = connect(m_settings, &SettingsState::changed, this, &GuideGridModel::bump);
    Q_EMIT inputsChanged();
    bump();
}

QVariantList GuideGridModel::channelsVariant() const
{
    QVariantList out;
    out.reserve(static_cast<qsizetype>(m_channels.size()));
    for (const MediaItemPtr &item : m_channels)
        out.append(QVariant::fromValue(item));
    return out;
}

void GuideGridModel::setChannels(const QVariantList &channels)
{
    MediaList list;
    list.reserve(static_cast<size_t>(channels.size()));
    for (const QVariant &entry : channels) {
        // An entry that holds no item is dropped, so rows count what was kept: three entries with
        // an unusable middle one give rows 0 and 1. programmesOf() and data() dereference the
        // items unchecked, so a list given straight to setChannelList() must hold no null either.
        if (auto item = entry.value<MediaItemPtr>())
            list.push_back(std::move(item));
    }
    setChannelList(std::move(list));
}

void GuideGridModel::setChannelList(MediaList channels)
{
    // The same items in the same order keep the rows (and the focus in them).
    if (channels == m_channels)
        return;
    beginResetModel();
    m_channels = std::move(channels);
    endResetModel();
    Q_EMIT inputsChanged();
}

void GuideGridModel::setClock(Clock clock)
{
    m_clock = std::move(clock);
    // The window was cut from the old clock, so geometry() must make it anew. This ends the life
    // of a reference geometry() returned earlier.
    m_geometry.reset();
    bump();
}

QDateTime GuideGridModel::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool GuideGridModel::use24h() const
{
    return m_settings ? m_settings->use24h() : true;
}

// First read at 20:10, the window begins at 19:30 (19:40 cut to the half hour), which puts 20:00
// at x = 30 * 4 = 120.
const GuideGeometry &GuideGridModel::geometry()
{
    // Fixed at first use for the life of the grid: the window does not move on while shown.
    if (!m_geometry)
        m_geometry = GuideGeometry::at(now());
    return *m_geometry;
}

QStringList GuideGridModel::rulerLabels()
{
    QStringList out;
    const bool h24 = use24h();
    for (const QDateTime &time : geometry().rulerTimes())
        out.append(fmtTime(time, h24));
    return out;
}

// A QML binding does not see what cells() reads inside. Passing the revision as an argument ties
// the binding to this signal, which also refreshes the ruler labels after a switch between 12 and
// 24 hours.
void GuideGridModel::bump()
{
    ++m_revision;
    Q_EMIT revisionChanged();
}

ProgrammeListPtr GuideGridModel::programmesOf(int row) const
{
    if (!m_app || row < 0 || row >= static_cast<int>(m_channels.size()))
        return {};
    return m_app->programmesFor(*m_channels[static_cast<size_t>(row)]);
}

// The index counts in the channel's full programme list, not among the drawn cells. It may come
// from a view drawn before the guide changed, so it is checked against the present list, and the
// caller gets a copy.
std::optional<Programme> GuideGridModel::programmeAt(int row, int index) const
{
    const ProgrammeListPtr list = programmesOf(row);
    if (!list || index < 0 || index >= static_cast<int>(list->size()))
        return std::nullopt;
    return (*list)[static_cast<size_t>(index)];
}

QVariantList GuideGridModel::cells(int row, int revision)
{
    Q_UNUSED(revision)
    QVariantList out;
    const ProgrammeListPtr list = programmesOf(row);
    if (!list)
        return out;
    const GuideGeometry &geo = geometry();
    // One clock reading serves the whole row. The start counts and the stop does not: at 21:00 a
    // programme ending at 21:00 is off and one starting then is on.
    const QDateTime at = now();
    const bool h24 = use24h();
    for (const int i : geo.touching(*list)) {
        const Programme &p = (*list)[static_cast<size_t>(i)];
        // touching() names just the programmes that have a cell, so the optional is read without a
        // check.
        const GuideGeometry::Cell cell = *geo.cell(p);
        out.append(QVariantMap{
            {QStringLiteral("index"), i},
            {QStringLiteral("left"), cell.left},
            {QStringLiteral("width"), cell.width},
            {QStringLiteral("title"), p.title},
            {QStringLiteral("times"), fmtTime(p.start, h24) + QChar(0x2013) + fmtTime(p.stop, h24)},
            {QStringLiteral("onNow"), p.start <= at && at < p.stop},
        });
    }
    return out;
}

// A real target is kept within the offset's range and so is not negative, which leaves -1 free to
// mean no move.
qreal GuideGridModel::revealTarget(qreal left, qreal width, qreal offset, qreal visible) const
{
    const std::optional<double> target = GuideGeometry::reveal({left, width}, offset, visible);
    return target ? *target : -1;
}

// Without a QML engine or a callable function the answer is undefined. press() reads that as false
// and opens the channel, so a grid without a pick callback still plays.
QJSValue GuideGridModel::callWith(const QJSValue &function, const MediaItemPtr &channel,
                                  const Programme *programme) const
{
    QJSEngine *engine = qjsEngine(this);
    if (!engine || !function.isCallable())
        return QJSValue(QJSValue::UndefinedValue);
    QJSValue shown(QJSValue::NullValue);
    if (programme) {
        shown = engine->toScriptValue(QVariantMap{{QStringLiteral("title"), programme->title},
                                                  {QStringLiteral("start"), programme->start},
                                                  {QStringLiteral("stop"), programme->stop},
                                                  {QStringLiteral("desc"), programme->desc.value_or(QString())}});
    }
    return function.call({engine->toScriptValue(QVariant::fromValue(channel)), shown});
}

void GuideGridModel::openChannel(const MediaItemPtr &channel)
{
    if (m_navigator)
        m_navigator->openItem(channel, m_channels);
}

void GuideGridModel::press(QQuickItem *context, int row, int programme, const QJSValue &pick)
{
    if (row < 0 || row >= static_cast<int>(m_channels.size()))
        return;
    // Copied, not referenced: the pick callback below runs script that could replace m_channels
    // before the channel is opened.
    const MediaItemPtr channel = m_channels[static_cast<size_t>(row)];
    const std::optional<Programme> shown = programme >= 0 ? programmeAt(row, programme) : std::nullopt;
    // A cell whose programme is gone does nothing; it must not fall through and act as a press on
    // the name.
    if (programme >= 0 && !shown)
        return;
    const QDateTime at = now();
    // Judged by the clock at the press, not by the colour drawn earlier: a 20:00 to 21:00 cell
    // pressed at 21:00 opens the sheet even if it still looks on now.
    if (shown && !(shown->start <= at && at < shown->stop)) {
        longPress(context, row, programme);
        return;
    }
    if (!callWith(pick, channel, shown ? &*shown : nullptr).toBool())
        openChannel(channel);
}

void GuideGridModel::longPress(QQuickItem *context, int row, int programme)
{
    const std::optional<Programme> shown = programmeAt(row, programme);
    if (!shown || !m_app || !m_settings)
        return;
    detach(showProgrammeSheet(context, {m_app, m_settings, m_navigator}, m_channels[static_cast<size_t>(row)], *shown,
                              m_channels, m_clock),
           QStringLiteral("programme sheet"));
}

// The name cell (programme -1) finds no programme and is not reported. A programme found also
// proves the row is in range for the lookup below.
void GuideGridModel::focused(int row, int programme, const QJSValue &focus)
{
    const std::optional<Programme> shown = programmeAt(row, programme);
    if (shown)
        (void)callWith(focus, m_channels[static_cast<size_t>(row)], &*shown);
}

int GuideGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_channels.size());
}

QVariant GuideGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_channels.size()))
        return {};
    const MediaItemPtr &item = m_channels[static_cast<size_t>(index.row())];
    switch (role) {
    case NameRole:
        return item->name;
    case ChannelRole:
        return QVariant::fromValue(item);
    default:
        return {};
    }
}

QHash<int, QByteArray> GuideGridModel::roleNames() const
{
    return {{NameRole, "name"}, {ChannelRole, "channel"}};
}

void GuideGridModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

} // namespace brintle
