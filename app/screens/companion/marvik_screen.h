#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

#include <memory>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class SettingsState;
class UrlLauncher;

// Where a navigation of the companion view goes.
enum class MarvikStep {
    follow,      // loads in the view
    openOutside, // goes to the user's browser; the view stays where it is
    refuse,      // goes nowhere
};

// The companion page's own pages load in the view; other web pages of the top frame go to the
// browser. Nothing but http and https ever leaves for the browser: other schemes (file:, mailto:,
// a custom handler's) would hand a page's choice to whatever program the desktop runs for them.
// Frames inside the page load web pages of any host but never reach the browser. A target that
// does not parse stays in the view, where it loads nothing.
[[nodiscard]] MarvikStep marvikStep(const QUrl &home, const QUrl &target, bool mainFrame);

// Behind MarvikScreen.qml: the companion tab. Follows the "marvikUrl" setting, so a new address
// replaces the web view at once; the view itself (MarvikWebView.qml) is loaded by its file only
// once an address is known, which keeps the web engine's library out of the process until then.
// Keeps the loading, can-go-back and failed flags from what the view reports, decides every
// navigation and new window the page asks for, and keeps back requests while the page can go back.
class MarvikModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY settingsChanged FINAL)
    // The file of the web view; the default is set by MarvikScreen.qml.
    Q_PROPERTY(QUrl viewFile READ viewFile WRITE setViewFile NOTIFY viewFileChanged FINAL)
    // The home address in use; empty when the setting gives none.
    Q_PROPERTY(QUrl address READ address NOTIFY addressChanged FINAL)
    Q_PROPERTY(bool hasAddress READ hasAddress NOTIFY addressChanged FINAL)
    // What the view's loader loads: empty without an address; empty for a moment when a new address
    // replaces the view.
    Q_PROPERTY(QUrl viewSource READ viewSource NOTIFY viewSourceChanged FINAL)
    // The web view once made (the loader's item).
    Q_PROPERTY(QObject *view READ view WRITE setView NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged FINAL)
    // The web view could not be made (its module is missing): the page opens only in the browser.
    Q_PROPERTY(bool viewMissing READ viewMissing NOTIFY stateChanged FINAL)

public:
    enum Step { Follow, OpenOutside, Refuse };
    Q_ENUM(Step)

    explicit MarvikModel(QObject *parent = nullptr);
    ~MarvikModel() override;

    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] QUrl viewFile() const { return m_viewFile; }
    void setViewFile(const QUrl &file);
    [[nodiscard]] QUrl address() const { return m_address; }
    [[nodiscard]] bool hasAddress() const { return !m_address.isEmpty(); }
    [[nodiscard]] QUrl viewSource() const { return m_viewSource; }
    [[nodiscard]] QObject *view() const;
    void setView(QObject *view);
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool canGoBack() const { return m_canGoBack; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] bool viewMissing() const { return m_viewMissing; }

    // The browser addresses go to; without one the host's plug-in.
    void setLauncher(std::shared_ptr<UrlLauncher> launcher) { m_launcher = std::move(launcher); }

    // What a navigation to `target` leads to, as marvikStep for the address in use.
    Q_INVOKABLE [[nodiscard]] brintle::MarvikModel::Step decide(const QUrl &target, bool mainFrame = true) const;
    // A navigation the view asks about: true lets it load; an outside page goes to the browser.
    Q_INVOKABLE bool navigate(const QUrl &target, bool mainFrame);
    // A new window the page asks for: an own page loads in this view, another web page goes to the
    // browser, nothing else happens. There is never a second view.
    Q_INVOKABLE void newWindow(const QUrl &target);

    // What the view reports; reports of a view already replaced are dropped.
    Q_INVOKABLE void pageStarted(QObject *view);
    Q_INVOKABLE void pageFinished(QObject *view);
    Q_INVOKABLE void loadFailed(QObject *view);
    // The view's history may have changed: can-go-back is read again once no page is loading.
    Q_INVOKABLE void historyMoved(QObject *view);
    // The loader could not make the view.
    Q_INVOKABLE void viewFailed();

    // Back one page in the view.
    Q_INVOKABLE void back();
    // Loads the home address again (not the page last shown).
    Q_INVOKABLE void retry();
    // Opens the home address in the browser; the view does not change.
    Q_INVOKABLE void open();
    // A back request: kept (and the view goes back) while the page can go back, else false so it
    // passes on to the shell.
    Q_INVOKABLE bool takeBack();

Q_SIGNALS:
    void settingsChanged();
    void viewFileChanged();
    void addressChanged();
    void viewSourceChanged();
    void viewChanged();
    void stateChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readAddress();
    void load(const QUrl &url);
    [[nodiscard]] bool launch(const QUrl &url) const;
    [[nodiscard]] bool viewCanGoBack() const;
    void watchWindow(QQuickWindow *window);
    [[nodiscard]] bool current(QObject *view) const { return view && view == m_view.data(); }

    QPointer<SettingsState> m_settings;
    QMetaObject::Connection m_settingsChanged;
    std::shared_ptr<UrlLauncher> m_launcher;
    QUrl m_viewFile;
    QUrl m_address;
    QUrl m_viewSource;
    QPointer<QQuickItem> m_view;
    QMetaObject::Connection m_windowChanged;
    QPointer<QQuickWindow> m_window;
    bool m_loading = true;
    bool m_canGoBack = false;
    bool m_failed = false;
    bool m_viewMissing = false;
};

} // namespace brintle
