#pragma once

#include "models/media.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariant>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")

namespace brintle {

class AppState;

// What a tile's artwork shows (MediaTile.qml draws it): the item's own picture, the kind's
// icon, or the poster AppState finds for a film or series without one. A poster is asked for
// once per item key; an answer that arrives for an item the tile no longer shows is dropped.
class TileArt : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A MediaItemPtr, as the item lists hand it out.
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY itemChanged FINAL)
    // The AppState that finds posters; none: no lookups.
    Q_PROPERTY(brintle::AppState *app READ appState WRITE setAppState NOTIFY appStateChanged FINAL)
    Q_PROPERTY(QString name READ name NOTIFY itemChanged FINAL)
    Q_PROPERTY(bool live READ live NOTIFY itemChanged FINAL)
    // "contain" for channel logos (shown whole), "cover" for posters.
    Q_PROPERTY(QString fit READ fit NOTIFY itemChanged FINAL)
    Q_PROPERTY(int cacheWidth READ cacheWidth NOTIFY itemChanged FINAL)
    // The icon shown without a picture, by icon font name.
    Q_PROPERTY(QString fallbackIcon READ fallbackIcon NOTIFY itemChanged FINAL)
    // The address to draw; empty: the fallback icon.
    Q_PROPERTY(QString picture READ picture NOTIFY pictureChanged FINAL)
    Q_PROPERTY(bool looking READ looking NOTIFY lookingChanged FINAL)

public:
    static constexpr int kLogoWidth = 300;
    static constexpr int kPosterWidth = 340;

    explicit TileArt(QObject *parent = nullptr);

    [[nodiscard]] QVariant item() const { return QVariant::fromValue(m_item); }
    void setItem(const QVariant &item);
    void setItem(MediaItemPtr item);
    [[nodiscard]] AppState *appState() const { return m_state; }
    void setAppState(AppState *state);
    [[nodiscard]] QString name() const { return m_item ? m_item->name : QString(); }
    [[nodiscard]] bool live() const { return m_item && m_item->kind == MediaKind::live; }
    [[nodiscard]] QString fit() const;
    [[nodiscard]] int cacheWidth() const { return live() ? kLogoWidth : kPosterWidth; }
    [[nodiscard]] QString fallbackIcon() const;
    [[nodiscard]] const QString &picture() const { return m_picture; }
    [[nodiscard]] bool looking() const { return m_looking; }
    // Lookups this tile started (tests count them).
    [[nodiscard]] int lookups() const { return m_lookups; }

Q_SIGNALS:
    void itemChanged();
    void appStateChanged();
    void pictureChanged();
    void lookingChanged();

private:
    void update();
    void setPicture(const QString &picture);
    void setLooking(bool looking);

    MediaItemPtr m_item;
    QString m_key;
    QPointer<AppState> m_state;
    QString m_picture;
    bool m_requested = false;
    bool m_looking = false;
    quint64 m_generation = 0;
    int m_lookups = 0;
};

} // namespace brintle
