// GuideScreenModel: the guide load, and what presses and focus do to the selection.
#include "screens/guide/guide_screen.h"

#include "navigation/navigator.h"
#include "services/diagnostics/detach.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QJSEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace brintle {

namespace {

// Two empty values count as equal and one empty beside one filled as different. Two filled ones
// are compared field by field, which lets focused notice a move to another programme on the same
// channel.
bool sameProgramme(const std::optional<Programme> &a, const std::optional<Programme> &b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return a->title == b->title && a->start == b->start && a->stop == b->stop && a->desc == b->desc;
}

} // namespace

// Holds the guide load back until the window has shown a frame. A page that is not yet in a window
// waits for windowChanged first; once the guide has been asked for, the call does nothing.
void GuideScreenModel::startAfterFirstFrame(QQuickItem *page)
{
    if (!page || m_guideAsked)
        return;
    auto whenShown = [this](QQuickWindow *window) {
        if (!window)
            return;
        // With a threaded render loop frameSwapped is emitted on the render thread, so the queued
        // connection brings requestGuide back to this object's thread. Single shot, since the
        // signal comes with each frame.
        connect(
            window, &QQuickWindow::frameSwapped, this, [this] { requestGuide(); },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        // An idle window draws nothing and would not emit frameSwapped, so a frame is requested.
        window->update();
    };
    if (page->window())
        whenShown(page->window());
    else
        connect(page, &QQuickItem::windowChanged, this, whenShown, Qt::SingleShotConnection);
}

void GuideScreenModel::requestGuide()
{
    if (m_guideAsked || !m_app)
        return;
    // Set only once there is a state to ask, so a call made too early doesn't use up the one load.
    // The retry method bypasses this flag.
    m_guideAsked = true;
    detach(m_app->loadGuide(), QStringLiteral("guide"));
}

void GuideScreenModel::retry()
{
    if (m_app)
        detach(m_app->loadGuide(true), QStringLiteral("guide"));
}

bool GuideScreenModel::pick(const QVariant &channel, const QVariant &programme)
{
    const auto item = channel.value<MediaItemPtr>();
    return item ? pick(item, programmeOf(programme)) : false;
}

// Returns true only when the selection moved to another channel. A press relies on false to mean
// that there was nothing left to select.
bool GuideScreenModel::pick(const MediaItemPtr &channel, const std::optional<Programme> &programme)
{
    if (embedded() || !channel)
        return false;
    if (m_selected && m_selected->key() == channel->key())
        return false;
    m_selected = channel;
    m_selectedProgramme = programme;
    updatePreview();
    return true;
}

void GuideScreenModel::focused(const QVariant &channel, const QVariant &programme)
{
    if (const auto item = channel.value<MediaItemPtr>())
        focused(item, programmeOf(programme));
}

void GuideScreenModel::focused(const MediaItemPtr &channel, const std::optional<Programme> &programme)
{
    if (!channel)
        return;
    if (!m_selected || m_selected->key() != channel->key() || !sameProgramme(m_selectedProgramme, programme)) {
        m_selected = channel;
        m_selectedProgramme = programme;
        updatePreview();
    }
    if (m_callback)
        m_callback(channel, programme);
    if (m_jsCallback.isCallable()) {
        if (QJSEngine *engine = qjsEngine(this))
            m_jsCallback.call({engine->toScriptValue(QVariant::fromValue(channel)),
                               engine->toScriptValue(programmeVariant(programme))});
    }
}

void GuideScreenModel::press(const QVariant &channel)
{
    const auto item = channel.value<MediaItemPtr>();
    // The first press on a channel selects it and stops here; a second finds it already selected,
    // so pick returns false and the channel opens. When embedded, pick always refuses, so the
    // first press opens it.
    if (!item || pick(item, std::nullopt) || !m_navigator)
        return;
    m_navigator->openItem(item, *m_list);
}

QVariant GuideScreenModel::programmeVariant(const std::optional<Programme> &programme)
{
    if (!programme)
        return {};
    return QVariantMap{{QStringLiteral("title"), programme->title},
                       {QStringLiteral("start"), programme->start},
                       {QStringLiteral("stop"), programme->stop},
                       {QStringLiteral("desc"), programme->desc.value_or(QString())}};
}

// Reverses programmeVariant: an empty map means no programme, and an empty description becomes an
// absent one.
std::optional<Programme> GuideScreenModel::programmeOf(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    if (map.isEmpty())
        return std::nullopt;
    Programme out{map.value(QStringLiteral("title")).toString(), map.value(QStringLiteral("start")).toDateTime(),
                  map.value(QStringLiteral("stop")).toDateTime(), std::nullopt};
    const QString desc = map.value(QStringLiteral("desc")).toString();
    if (!desc.isEmpty())
        out.desc = desc;
    return out;
}

} // namespace brintle
