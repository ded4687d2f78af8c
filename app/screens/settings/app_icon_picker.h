#pragma once

#include "services/desktop/app_icon.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <optional>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class SettingsState;
class UiEngine;

// The platform's side of the icon choice: the host's icon channel on the engine the host
// started. The composition root makes the one QML reads; one made without an engine changes
// nothing and answers false.
class AppIconChanger : public QObject
{
    Q_OBJECT

public:
    explicit AppIconChanger(UiEngine *engine = nullptr, QObject *parent = nullptr);

    QCoro::Task<bool> set(AppIcon icon) { return m_service.set(icon); }
    QCoro::Task<> restore(AppIcon icon) { return m_service.restore(icon); }
    QCoro::Task<std::optional<AppIcon>> current() { return m_service.current(); }

private:
    AppIconService m_service;
};

// The behaviour of the application icon picker: the four tiles, the current one by the stored
// "appIcon", and choosing one through the platform, which stores the choice only when the
// platform took it. When it is given both, it asks once which icon the platform shows and stores
// that when it differs.
class AppIconPickerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY settingsChanged FINAL)
    Q_PROPERTY(brintle::AppIconChanger *changer READ changer WRITE setChanger NOTIFY changerChanged FINAL)
    // Maps of `name`, `label` (translated) and `source`, the picture; in the icons' order.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY textsChanged FINAL)
    Q_PROPERTY(int current READ current NOTIFY changed FINAL)
    // What a screen reader says for each tile, in English.
    Q_PROPERTY(QStringList spoken READ spoken NOTIFY changed FINAL)

public:
    explicit AppIconPickerModel(QObject *parent = nullptr);

    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] AppIconChanger *changer() const { return m_changer; }
    void setChanger(AppIconChanger *changer);

    [[nodiscard]] static QVariantList tiles();
    [[nodiscard]] int current() const;
    [[nodiscard]] QStringList spoken() const;

    // The tile at `index`, with its notice over the window of `context`.
    Q_INVOKABLE void choose(int index, QQuickItem *context);
    // The same, for code that awaits it: true when the platform took the icon.
    QCoro::Task<bool> apply(AppIcon icon, QQuickItem *context);

Q_SIGNALS:
    void settingsChanged();
    void changerChanged();
    void changed();
    void textsChanged();

private:
    void checkPlatform();

    QPointer<SettingsState> m_settings;
    QPointer<AppIconChanger> m_changer;
    QMetaObject::Connection m_watch;
    bool m_checked = false;
};

} // namespace brintle
