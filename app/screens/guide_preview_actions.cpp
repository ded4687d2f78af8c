// GuidePreviewModel: what its buttons and its view menu do.
#include "screens/guide_preview.h"

#include "controls/popup_layer.h"
#include "controls/toast.h"
#include "l10n/l10n.h"
#include "screens/open_item.h"
#include "services/diagnostics/detach.h"
#include "state/app_state.h"
#include "state/playback.h"
#include "state/settings_state.h"

#include <QQuickItem>

#include <cmath>

namespace brintle {

QVariantList GuidePreviewModel::menuEntries() const
{
    struct Entry {
        const char *label;
        const char *icon;
        GuideView view;
    };
    // The value of an entry is the view's name, which comes back as the menu's answer and is
    // parsed again in setView.
    static constexpr Entry entries[] = {
        {"Compact", "crop_5_4", GuideView::compact},
        {"Large", "crop_landscape", GuideView::large},
        {"Theater", "crop_16_9", GuideView::theater},
        {"Hide player", "visibility_off", GuideView::off},
    };
    QVariantList out;
    const GuideView current = view();
    for (const Entry &entry : entries) {
        out.append(QVariantMap{{QStringLiteral("label"), brintle::tr(QString::fromLatin1(entry.label))},
                               {QStringLiteral("icon"), QString::fromLatin1(entry.icon)},
                               {QStringLiteral("value"), guideViewName(entry.view)},
                               {QStringLiteral("current"), entry.view == current}});
    }
    return out;
}

QColor GuidePreviewModel::primaryInk(const QColor &accent)
{
    // Relative luminance of the sRGB colour.
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    // Green weighs most and blue least. Pure green gives 0.7152 and gets black ink, pure red gives
    // 0.2126 and gets white. A mid grey of 0.5 per channel comes to only about 0.21 once linear,
    // so it gets white as well.
    const double luminance =
        0.2126 * linear(accent.redF()) + 0.7152 * linear(accent.greenF()) + 0.0722 * linear(accent.blueF());
    return luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

void GuidePreviewModel::watch(QQuickItem *context)
{
    // Does nothing until channel, state and settings are all set, as the route is built from the
    // last two.
    if (m_channel && m_app && m_settings)
        openItem(context, RouteEnv::of(m_settings, m_app), m_channel, m_channels);
}

void GuidePreviewModel::setPlayback(Playback *playback)
{
    if (playback == m_playback)
        return;
    m_playback = playback;
    Q_EMIT inputsChanged();
}

void GuidePreviewModel::miniPlayer(QQuickItem *context)
{
    detach(startMini(context), QStringLiteral("mini player"));
}

QCoro::Task<> GuidePreviewModel::startMini(QQuickItem *context)
{
    // The item and the player may both go away during the wait, so they are held by guarded
    // pointers. After the wait only these locals are read, not the model's fields.
    const QPointer<QQuickItem> shownAt(context);
    const QPointer<Playback> playback = m_playback;
    bool started = false;
    // Without a player started stays false, so the user gets the same message as for a failed
    // start.
    if (playback)
        started = co_await playback->playInMini(m_channel, m_channels);
    // Told only while the preview that asked is still on screen.
    if (!started && shownAt && shownAt->window())
        toast(shownAt, brintle::tr(QStringLiteral("Could not start the mini player.")));
}

void GuidePreviewModel::openViewMenu(QQuickItem *button)
{
    detach(viewMenu(button), QStringLiteral("view menu"));
}

QCoro::Task<> GuidePreviewModel::viewMenu(QQuickItem *button)
{
    // Without a layer to hold the popup no menu opens. The layer is also the item whose
    // coordinates the anchor is given in.
    QQuickItem *layer = PopupLayer::parentFor(button);
    if (!layer)
        co_return;
    // Directly below the button, from its left edge.
    const QPointF at = button->mapToItem(layer, QPointF(0, button->height()));
    QVariantMap properties{{QStringLiteral("entries"), menuEntries()},
                           {QStringLiteral("anchorX"), at.x()},
                           {QStringLiteral("anchorY"), at.y()}};
    // The menu may stay open longer than this model lives, so self is tested before the choice is
    // applied.
    const QPointer<GuidePreviewModel> self(this);
    auto opening =
        openPopup(button, QUrl(QStringLiteral("qrc:/qt/qml/Brintle/screens/GuideViewMenu.qml")), std::move(properties));
    const QVariant answer = co_await std::move(opening);
    const QString chosen = answer.toString();
    // An empty answer means nothing was chosen and leaves the view as it is.
    if (self && !chosen.isEmpty())
        self->setView(chosen);
}

void GuidePreviewModel::setView(const QString &view)
{
    // Parsing the name and writing it back stores a name that guideViewName produces, whatever
    // text was passed in. The choice lives in the settings and not in a field of this model.
    if (m_settings)
        m_settings->set(QStringLiteral("guideView"), guideViewName(parseGuideView(view)));
}

} // namespace brintle
