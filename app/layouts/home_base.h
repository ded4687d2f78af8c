#pragma once

#include "models/media.h"
#include "navigation/navigator.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQuickItem;

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class AppState;
class SettingsState;

// What every home model (and the control browse view) is made of: the state it reads and the
// navigator it opens through, all set from QML; the wide test of the window's width and TV mode;
// a clock tests can set; and a rebuild whenever the state announces a change.
//
// A model derives from it, builds its lists in `build()` and answers a settings change in
// `settingsChanged()` (both also run once when their object is set). `revision` goes up on every
// build, for bindings that call a function of the model. Items open through `openItem` and the
// long-press menu through `itemMenu`, with the model's state objects; tabs switch through the
// shell around the calling item. A derived class names it `brintle::HomeBase`, so that the QML
// tools find its properties.
class HomeBase : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(brintle::AppState *app READ appState WRITE setAppState NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    // The window's width; with TV mode it decides between the wide and the narrow arrangement.
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY wideChanged FINAL)
    Q_PROPERTY(bool tv READ tv WRITE setTv NOTIFY wideChanged FINAL)
    Q_PROPERTY(bool wide READ wide NOTIFY wideChanged FINAL)
    // Goes up on every build.
    Q_PROPERTY(int revision READ revision NOTIFY rebuilt FINAL)

public:
    using Clock = std::function<QDateTime()>;

    explicit HomeBase(QObject *parent = nullptr);
    ~HomeBase() override;

    [[nodiscard]] AppState *appState() const;
    void setAppState(AppState *state);
    [[nodiscard]] SettingsState *settings() const;
    void setSettings(SettingsState *settings);
    [[nodiscard]] Navigator *navigator() const;
    void setNavigator(Navigator *navigator);
    [[nodiscard]] double width() const { return m_width; }
    void setWidth(double width);
    [[nodiscard]] bool tv() const { return m_tv; }
    void setTv(bool tv);
    // TV mode, or a window of at least 800 pixels.
    [[nodiscard]] bool wide() const;
    [[nodiscard]] int revision() const { return m_revision; }

    // Where the present time comes from; tests put in their own. Takes effect at the next build.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    [[nodiscard]] QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    // The "use24h" setting; true without settings.
    [[nodiscard]] bool use24h() const;

    // Asks the shell around `context` to make `tab` current; false outside a shell.
    Q_INVOKABLE bool selectTab(int tab, QQuickItem *context);

Q_SIGNALS:
    void inputsChanged();
    void navigatorChanged();
    void wideChanged();
    void rebuilt();

protected:
    // Reads the state again; runs on every change the state announces.
    virtual void build() {}
    // A setting changed, or the settings object was set.
    virtual void settingsChanged() {}
    // Builds now: for derived inputs (a layout, a catalog, a choice) that change what is shown.
    void rebuild();

    [[nodiscard]] ScreenObjects objects() const;
    // Opens an item through the navigator; false without one, or when the navigator refused.
    bool openItem(const MediaItemPtr &item, const MediaList &queue = {});
    // The long-press menu of an item, at `context`.
    void itemMenu(QQuickItem *context, const MediaItemPtr &item) const;

private:
    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_appChanged;
    QMetaObject::Connection m_settingsChanged;
    double m_width = 0;
    bool m_tv = false;
    Clock m_clock;
    int m_revision = 0;
};

} // namespace brintle
