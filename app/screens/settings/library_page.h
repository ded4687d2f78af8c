#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("navigation/navigator.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class Navigator;
class SettingsState;

// What the 24-hour clock row says under its title, for the switch's position.
[[nodiscard]] QString clockSubtitle(bool use24h);

// The "Library & guide" page: the browsing filters and the guide's clock, written at once (the
// central state filters the library again when a filter changes), and the ways to the edited
// channels and the collections.
class LibraryPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY settingsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    Q_PROPERTY(bool hideAdult READ hideAdult NOTIFY changed FINAL)
    Q_PROPERTY(bool mergeDuplicates READ mergeDuplicates NOTIFY changed FINAL)
    Q_PROPERTY(bool sortAz READ sortAz NOTIFY changed FINAL)
    Q_PROPERTY(bool use24h READ use24h NOTIFY changed FINAL)
    Q_PROPERTY(QString clockSubtitle READ clockSubtitle NOTIFY changed FINAL)

public:
    explicit LibraryPageModel(QObject *parent = nullptr);

    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);

    [[nodiscard]] bool hideAdult() const;
    [[nodiscard]] bool mergeDuplicates() const;
    [[nodiscard]] bool sortAz() const;
    [[nodiscard]] bool use24h() const;
    [[nodiscard]] QString clockSubtitle() const { return brintle::clockSubtitle(use24h()); }

    // One of the page's switches: "hideAdult", "mergeDuplicates", "sortAz" or "use24h".
    Q_INVOKABLE void setSwitch(const QString &key, bool on);
    Q_INVOKABLE void openEditedChannels();
    Q_INVOKABLE void openCollections();

Q_SIGNALS:
    void settingsChanged();
    void navigatorChanged();
    void changed();

private:
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_watch;
};

} // namespace brintle
