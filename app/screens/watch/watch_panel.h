#pragma once

#include "models/media.h"
#include "screens/detail_page.h"
#include "screens/watch/watch_screen.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariantMap>

#include <optional>

namespace brintle {

class AppState;

// One of the panels' chips: {id, label, icon, on}.
[[nodiscard]] QVariantMap panelChip(const QString &id, const QString &label, const QString &icon, bool on);
// The "My list" chip, lit when the title or channel is in it.
[[nodiscard]] QVariantMap myListChip(bool inList);

// What the panels under and beside the watch page's stage share: the page they read, the state
// behind it, and a refresh whenever either announces a change or the language changes. A panel
// announces `changed` only when what it shows did change, so the page's frequent own changes
// (the controls, the buffering flag) rebuild nothing.
class WatchPanel : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(brintle::WatchScreen *watch READ watch WRITE setWatch NOTIFY watchChanged FINAL)

public:
    explicit WatchPanel(QObject *parent = nullptr);
    ~WatchPanel() override;

    [[nodiscard]] WatchScreen *watch() const { return m_watch; }
    void setWatch(WatchScreen *watch);

    [[nodiscard]] AppState *app() const;
    // The item playing now; none before the page opened.
    [[nodiscard]] MediaItemPtr current() const;
    [[nodiscard]] MediaItemPtr series() const;
    [[nodiscard]] bool live() const;

    // Reads everything again and announces a change when anything shown moved.
    void refresh();

Q_SIGNALS:
    void watchChanged();
    void changed();

protected:
    // Builds what the panel shows; true when it differs from what was shown.
    virtual bool rebuild() { return false; }
    // The playing title changed, or the full player gave the engine back: seen before rebuild.
    virtual void titleMoved(bool /*switched*/, bool /*tookBack*/) {}

private:
    void onPageChanged();

    QPointer<WatchScreen> m_watch;
    QList<QMetaObject::Connection> m_links;
    QString m_lastKey;
    bool m_lastHandedOff = false;
};

} // namespace brintle
