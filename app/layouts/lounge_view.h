#pragma once

#include "layouts/channel_zapper.h"
#include "layouts/home_base.h"
#include "layouts/short_guides.h"
#include "state/media_list_model.h"

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariant>

class QQuickItem;

namespace brintle {

// Behind LoungeHome.qml: a large stage playing the current channel over the channel filter bar,
// the category chips and a strip of channel tiles. On a television the current channel follows
// the focus along the strip; a tile chosen a second time opens its channel. Texts are translated
// unless said otherwise; channel and programme names are the provider's.
class LoungeHomeModel : public brintle::HomeBase
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasLive READ hasLive NOTIFY changed FINAL)
    // The current channel (MediaItemPtr); none when the list is empty.
    Q_PROPERTY(QVariant channel READ channel NOTIFY changed FINAL)
    Q_PROPERTY(bool hasChannel READ hasChannel NOTIFY changed FINAL)
    Q_PROPERTY(int position READ position NOTIFY changed FINAL)
    Q_PROPERTY(int number READ number NOTIFY changed FINAL)
    Q_PROPERTY(QString name READ name NOTIFY changed FINAL)
    // "Watch {name}" (not translated), or "No channel".
    Q_PROPERTY(QString stageLabel READ stageLabel NOTIFY changed FINAL)
    // "Now: {title}  ·  until {time}" (not translated), or "Press OK to watch".
    Q_PROPERTY(QString nowLine READ nowLine NOTIFY nowChanged FINAL)
    // "All" then the category names.
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed FINAL)
    Q_PROPERTY(int chosenChip READ chosenChip NOTIFY changed FINAL)
    // The strip: the whole channel list.
    Q_PROPERTY(brintle::MediaListModel *items READ items CONSTANT FINAL)
    Q_PROPERTY(int count READ count NOTIFY changed FINAL)

public:
    explicit LoungeHomeModel(QObject *parent = nullptr);
    ~LoungeHomeModel() override;

    [[nodiscard]] const ChannelZapper &zapper() const { return m_zapper; }
    [[nodiscard]] const ShortGuides &guides() const { return m_guides; }
    [[nodiscard]] bool hasLive() const { return m_zapper.anyLive(); }
    [[nodiscard]] QVariant channel() const;
    [[nodiscard]] bool hasChannel() const { return m_zapper.current() != nullptr; }
    [[nodiscard]] int position() const { return m_zapper.position(); }
    [[nodiscard]] int number() const { return m_zapper.position() + 1; }
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString stageLabel() const;
    [[nodiscard]] const QString &nowLine() const { return m_nowLine; }
    [[nodiscard]] QStringList chips() const;
    [[nodiscard]] int chosenChip() const { return m_zapper.chosenChip(); }
    [[nodiscard]] MediaListModel *items() { return &m_items; }
    [[nodiscard]] int count() const { return m_zapper.count(); }

    Q_INVOKABLE void choose(int chip);
    // A strip tile chosen: the current channel opens, another becomes current. True when it opened.
    Q_INVOKABLE bool select(int position);
    // A strip tile took the focus: on a television its channel becomes current.
    Q_INVOKABLE void focusTile(int position);
    // A strip tile's long press: the channel's sheet.
    Q_INVOKABLE void hold(QQuickItem *context, int position);
    // The stage chosen: the current channel opens with the list to zap through.
    Q_INVOKABLE bool openCurrent();

Q_SIGNALS:
    void changed();
    void nowChanged();

protected:
    void build() override;
    void settingsChanged() override;

private:
    void fillNow();

    ChannelZapper m_zapper{true};
    ShortGuides m_guides;
    MediaListModel m_items;
    QString m_nowLine;
};

} // namespace brintle
