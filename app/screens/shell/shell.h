#pragma once

#include "layouts/shell_nav.h"
#include "models/media.h"
#include "models/ui_layout.h"
#include "navigation/navigator.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <vector>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class AppState;
class SettingsState;

// Behind Shell.qml: the current tab and the tabs visited so far (a body is built on its first
// visit and kept), the chrome for the layout and width, the back guard, and the two steps
// after the first frame: reopening the last live channel, then the previous run's crash notice.
class ShellModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::AppState *app READ app WRITE setApp NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    Q_PROPERTY(int tab READ tab NOTIFY tabChanged FINAL)
    Q_PROPERTY(QVariantList visited READ visited NOTIFY tabChanged FINAL)
    // Bit i set once tab i was visited.
    Q_PROPERTY(int visitedMask READ visitedMask NOTIFY tabChanged FINAL)
    Q_PROPERTY(QString layout READ layoutName NOTIFY layoutChanged FINAL)
    Q_PROPERTY(bool animeVisible READ animeVisible NOTIFY visibilityChanged FINAL)
    Q_PROPERTY(bool marvikVisible READ marvikVisible NOTIFY visibilityChanged FINAL)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY chromeChanged FINAL)
    Q_PROPERTY(bool tv READ tv WRITE setTv NOTIFY chromeChanged FINAL)
    Q_PROPERTY(bool wide READ wide NOTIFY chromeChanged FINAL)
    // "none", "rail", "hubBar", "glassDock", "topNav", "indexBackBar", "glassPhoneNav" or "phoneNav".
    Q_PROPERTY(QString chrome READ chromeName NOTIFY chromeChanged FINAL)

public:
    explicit ShellModel(QObject *parent = nullptr);

    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    ~ShellModel() override;

    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] AppState *app() const { return m_app; }
    void setApp(AppState *app);

    [[nodiscard]] int tab() const { return m_tab; }
    [[nodiscard]] QVariantList visited() const;
    [[nodiscard]] bool isVisited(int tab) const;
    [[nodiscard]] int visitedMask() const;
    [[nodiscard]] UiLayout layout() const { return m_layout; }
    [[nodiscard]] QString layoutName() const { return m_layout.name(); }
    [[nodiscard]] bool animeVisible() const;
    [[nodiscard]] bool marvikVisible() const;
    [[nodiscard]] qreal width() const { return m_width; }
    void setWidth(qreal width);
    [[nodiscard]] bool tv() const { return m_tv; }
    void setTv(bool tv);
    [[nodiscard]] bool wide() const { return shellIsWide(m_width, m_tv); }
    [[nodiscard]] ShellChrome chrome() const { return shellChrome(m_layout, wide(), m_tab); }
    [[nodiscard]] QString chromeName() const;

    // Picks the start tab from the settings; the shell calls it once, before its first frame.
    Q_INVOKABLE void start();
    Q_INVOKABLE void select(int tab);
    // True when the back request was taken (it went Home); false lets it pass on.
    Q_INVOKABLE bool back();
    // Runs the resume and the crash notice once `page` has drawn its first frame.
    Q_INVOKABLE void afterFirstFrame(QQuickItem *page);
    // Routes an item from the shell's page.
    Q_INVOKABLE bool openItem(const QVariant &item, const QVariantList &queue);

    // The two steps the first frame starts, in their order.
    void resumeLive(const QString &key);
    void crashNotice();

Q_SIGNALS:
    void navigatorChanged();
    void inputsChanged();
    void tabChanged();
    void layoutChanged();
    void visibilityChanged();
    void chromeChanged();

private:
    void readSettings();
    void readState();
    [[nodiscard]] bool onScreen() const;
    bool tryResume();
    void dropResume();
    void runFirstFrameSteps();

    QPointer<SettingsState> m_settings;
    QPointer<AppState> m_app;
    QMetaObject::Connection m_settingsChanged;
    QMetaObject::Connection m_appChanged;
    int m_tab = 0;
    std::vector<int> m_visited;
    UiLayout m_layout;
    bool m_anime = true;
    bool m_marvik = false;
    qreal m_width = 0;
    bool m_tv = false;
    bool m_started = false;
    QPointer<QQuickItem> m_page;
    QPointer<Navigator> m_navigator;
    bool m_firstFrameSeen = false;
    // The saved channel waiting for a live list, and the listener that waits for it.
    QString m_resumeKey;
    QMetaObject::Connection m_resumeListener;
};

} // namespace brintle
