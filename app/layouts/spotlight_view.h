#pragma once

#include "layouts/home_views.h"
#include "layouts/list_facts.h"
#include "models/media.h"
#include "navigation/navigator.h"
#include "state/media_list_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

class QQuickItem;

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class AppState;
class SettingsState;

// Behind SpotlightView.qml, the poster wall of the spotlight layout, on the Home tab (resume on)
// and on the browse tabs (resume off): the section the chips chose, its tiles, the title the
// details pane shows, the search field and the resume bar of narrow screens. Sections come as
// { title, items } with items a MediaListPtr, handed on and never copied.
class SpotlightViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ appState WRITE setAppState NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    Q_PROPERTY(QVariantList sections READ sections WRITE setSections NOTIFY inputsChanged FINAL)
    // The Home tab's view: the resume bar may show.
    Q_PROPERTY(bool resume READ resume WRITE setResume NOTIFY inputsChanged FINAL)
    // The window's width; with TV mode it decides between the wide and the narrow arrangement.
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY wideChanged FINAL)
    Q_PROPERTY(bool tv READ tv WRITE setTv NOTIFY wideChanged FINAL)
    Q_PROPERTY(bool wide READ wide NOTIFY wideChanged FINAL)
    // Every section is empty: only the nothing text shows.
    Q_PROPERTY(bool nothing READ nothing NOTIFY listsChanged FINAL)
    Q_PROPERTY(QString nothingText READ nothingText NOTIFY listsChanged FINAL)
    Q_PROPERTY(QStringList chips READ chips NOTIFY listsChanged FINAL)
    // The section shown: the chosen one, or the last when the sections shrank under it.
    Q_PROPERTY(int current READ current NOTIFY listsChanged FINAL)
    Q_PROPERTY(bool allLive READ allLive NOTIFY listsChanged FINAL)
    Q_PROPERTY(brintle::MediaListModel *items READ items CONSTANT FINAL)
    Q_PROPERTY(int count READ count NOTIFY listsChanged FINAL)
    Q_PROPERTY(double maxTile READ maxTile NOTIFY looksChanged FINAL)
    Q_PROPERTY(double aspect READ aspect NOTIFY looksChanged FINAL)
    Q_PROPERTY(double rowGap READ rowGap NOTIFY looksChanged FINAL)
    Q_PROPERTY(double columnGap READ columnGap NOTIFY looksChanged FINAL)
    Q_PROPERTY(bool showSearch READ showSearch NOTIFY wideChanged FINAL)
    Q_PROPERTY(bool showResume READ showResume NOTIFY resumeChanged FINAL)
    // The pane's title: the chosen one while it is in the section, else the section's first.
    Q_PROPERTY(QVariant selected READ selected NOTIFY selectionChanged FINAL)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged FINAL)
    // The English kind word ("Live", "Movie", "Series") for the eyebrow, which translates it.
    Q_PROPERTY(QString kindWord READ kindWord NOTIFY selectionChanged FINAL)
    Q_PROPERTY(QString name READ name NOTIFY selectionChanged FINAL)
    Q_PROPERTY(QStringList pills READ pills NOTIFY selectionChanged FINAL)
    Q_PROPERTY(QString plot READ plot NOTIFY selectionChanged FINAL)
    // The pane shows "Press OK to open details." for a title without a plot.
    Q_PROPERTY(bool plotMissing READ plotMissing NOTIFY selectionChanged FINAL)
    Q_PROPERTY(QString playText READ playText NOTIFY selectionChanged FINAL)
    Q_PROPERTY(QString listText READ listText NOTIFY selectionChanged FINAL)
    Q_PROPERTY(QVariant resumeItem READ resumeItem NOTIFY resumeChanged FINAL)
    Q_PROPERTY(QString resumeName READ resumeName NOTIFY resumeChanged FINAL)
    Q_PROPERTY(QString resumeLine READ resumeLine NOTIFY resumeChanged FINAL)
    Q_PROPERTY(QString resumeLabel READ resumeLabel NOTIFY resumeChanged FINAL)
    // Goes up on every change of the state, for bindings to favourite marks.
    Q_PROPERTY(int revision READ revision NOTIFY listsChanged FINAL)

public:
    explicit SpotlightViewModel(QObject *parent = nullptr);
    ~SpotlightViewModel() override;

    // The pill of a resume position: "Resume 95 min" for 95 minutes and 50 seconds.
    [[nodiscard]] static QString resumePill(qint64 positionMs);
    // The rating pill, or nothing for an empty or "0" rating.
    [[nodiscard]] static std::optional<QString> ratingPill(const MediaItem &item);
    // The widest tile: 210 or 150 wide, 260 or 190 narrow, for live sections or others.
    [[nodiscard]] static double tileCap(bool wide, bool allLive, double posterScale);

    [[nodiscard]] AppState *appState() const { return m_app; }
    void setAppState(AppState *state);
    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    [[nodiscard]] QVariantList sections() const { return m_sectionsIn; }
    void setSections(const QVariantList &sections);
    void setSections(std::vector<Section> sections);
    [[nodiscard]] bool resume() const { return m_resume; }
    void setResume(bool resume);
    [[nodiscard]] double width() const { return m_width; }
    void setWidth(double width);
    [[nodiscard]] bool tv() const { return m_tv; }
    void setTv(bool tv);
    [[nodiscard]] bool wide() const;

    [[nodiscard]] bool nothing() const { return m_nothing; }
    [[nodiscard]] QString nothingText() const;
    [[nodiscard]] QStringList chips() const;
    [[nodiscard]] int current() const { return m_current; }
    [[nodiscard]] bool allLive() const { return m_allLive; }
    [[nodiscard]] MediaListModel *items() { return &m_items; }
    [[nodiscard]] const MediaListPtr &shownItems() const { return m_items.list(); }
    [[nodiscard]] int count() const { return m_items.count(); }
    [[nodiscard]] double maxTile() const { return tileCap(wide(), m_allLive, m_posterScale); }
    [[nodiscard]] double aspect() const;
    [[nodiscard]] double rowGap() const { return wide() ? 18 : 12; }
    [[nodiscard]] double columnGap() const { return wide() ? 14 : 12; }
    [[nodiscard]] bool showSearch() const { return !wide(); }
    [[nodiscard]] bool showResume() const;
    [[nodiscard]] QVariant selected() const { return QVariant::fromValue(m_shown); }
    [[nodiscard]] const MediaItemPtr &selectedItem() const { return m_shown; }
    [[nodiscard]] int selectedIndex() const { return m_shownIndex; }
    [[nodiscard]] QString kindWord() const;
    [[nodiscard]] QString name() const { return m_shown ? m_shown->name : QString(); }
    [[nodiscard]] QStringList pills() const;
    [[nodiscard]] QString plot() const;
    [[nodiscard]] bool plotMissing() const;
    [[nodiscard]] QString playText() const;
    [[nodiscard]] QString listText() const;
    [[nodiscard]] QVariant resumeItem() const;
    [[nodiscard]] QString resumeName() const;
    [[nodiscard]] QString resumeLine() const;
    [[nodiscard]] QString resumeLabel() const;
    [[nodiscard]] int revision() const { return m_revision; }

    // Chip i: its section, starting again at its first title.
    Q_INVOKABLE void choose(int chip);
    // The tile at `index` took the focus: the pane shows its title.
    Q_INVOKABLE void focusItem(int index);
    Q_INVOKABLE [[nodiscard]] bool isFavorite(int index) const;
    // A tile: opens it, with the section as its queue when the section is all live channels.
    Q_INVOKABLE bool open(int index);
    Q_INVOKABLE void menu(QQuickItem *context, int index);
    // The pane's buttons.
    Q_INVOKABLE bool openSelected();
    Q_INVOKABLE void toggleSelectedFavorite();
    Q_INVOKABLE bool openResume();
    // The search field: the shell around `context` shows its Search tab; false outside a shell.
    Q_INVOKABLE bool search(QQuickItem *context);
    // The grid's columns and tile size for a width.
    Q_INVOKABLE [[nodiscard]] QVariantMap geometry(double width) const;

Q_SIGNALS:
    void navigatorChanged();
    void inputsChanged();
    void wideChanged();
    void listsChanged();
    void selectionChanged();
    void resumeChanged();
    void looksChanged();

private:
    void connectInputs();
    void rebuild();
    void showSelection();
    [[nodiscard]] MediaItemPtr at(int index) const;

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_appChanged;
    QMetaObject::Connection m_settingsChanged;
    QVariantList m_sectionsIn;
    std::vector<Section> m_sections;
    bool m_resume = false;
    double m_width = 0;
    bool m_tv = false;
    double m_posterScale = 1.0;

    int m_index = 0; // as chosen; may lie past the end after the sections shrank
    int m_current = 0;
    bool m_nothing = true;
    bool m_allLive = false;
    MediaListModel m_items;
    ListFacts m_facts;
    MediaItemPtr m_chosen; // the title last focused; none after a chip
    MediaItemPtr m_shown;
    int m_shownIndex = -1;
    int m_revision = 0;
};

} // namespace brintle
