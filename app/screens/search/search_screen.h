#pragma once

#include "models/media.h"
#include "navigation/navigator.h"
#include "services/catalog/search_results.h"
#include "widgets/voice_search.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantList>

#include <array>

class QQuickItem;

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class AppState;
class SettingsState;

// Behind SearchScreen.qml: the query and the filters, the recent searches while fewer than two
// characters are typed, and the results in three sections (channels, films, series). It searches
// again only when the shown catalog or what the results depend on changed; the shell keeps it
// alive, so the query and the filters outlive tab switches.
class SearchModel : public QObject, public VoiceNames
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ appState WRITE setAppState NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    Q_PROPERTY(QString query READ query NOTIFY changed FINAL)
    Q_PROPERTY(int kind READ kind NOTIFY changed FINAL)
    Q_PROPERTY(int rating READ rating NOTIFY changed FINAL)
    Q_PROPERTY(int sort READ sort NOTIFY changed FINAL)
    Q_PROPERTY(bool filtersOpen READ filtersOpen NOTIFY changed FINAL)
    Q_PROPERTY(int filterCount READ filterCount NOTIFY changed FINAL)
    Q_PROPERTY(QString filterLabel READ filterLabel NOTIFY changed FINAL)
    Q_PROPERTY(QStringList kindLabels READ kindLabels NOTIFY changed FINAL)
    Q_PROPERTY(QStringList sortLabels READ sortLabels NOTIFY changed FINAL)
    Q_PROPERTY(QStringList ratingLabels READ ratingLabels NOTIFY changed FINAL)
    // {code, label, selected}: "English  12".
    Q_PROPERTY(QVariantList languages READ languages NOTIFY changed FINAL)
    // "Any category" and the kind's first 40 names; empty: the hint stands in their place.
    Q_PROPERTY(QStringList categoryChips READ categoryChips NOTIFY changed FINAL)
    Q_PROPERTY(int categoryChip READ categoryChip NOTIFY changed FINAL)
    Q_PROPERTY(bool showRecent READ showRecent NOTIFY changed FINAL)
    Q_PROPERTY(QStringList searches READ searches NOTIFY changed FINAL)
    Q_PROPERTY(bool noMatch READ noMatch NOTIFY changed FINAL)
    Q_PROPERTY(QString noMatchText READ noMatchText NOTIFY changed FINAL)
    // Goes up with every rebuild, for bindings to the tiles' marks.
    Q_PROPERTY(int revision READ revision NOTIFY changed FINAL)
    // Goes up only when the results or the tile size changed, so that the list keeps its place
    // through notifications that change neither.
    Q_PROPERTY(int rowsRevision READ rowsRevision NOTIFY rowsChanged FINAL)
    Q_PROPERTY(double posterScale READ posterScale NOTIFY changed FINAL)

public:
    static constexpr int kCategoryChips = 40;
    // Sections in their order: channels, films, series.
    static constexpr int kSections = 3;

    explicit SearchModel(QObject *parent = nullptr);

    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    ~SearchModel() override;

    [[nodiscard]] AppState *appState() const;
    void setAppState(AppState *state);
    [[nodiscard]] SettingsState *settingsState() const;
    void setSettings(SettingsState *settings);
    [[nodiscard]] SettingsState *settings() const { return m_settings; }

    [[nodiscard]] const QString &query() const { return m_choice.query; }
    [[nodiscard]] int kind() const { return m_choice.kind; }
    [[nodiscard]] int categoryIndex() const { return m_choice.categoryIndex; }
    [[nodiscard]] int rating() const { return m_choice.rating; }
    [[nodiscard]] int sort() const { return m_choice.sort; }
    [[nodiscard]] bool filtersOpen() const { return m_filtersOpen; }
    [[nodiscard]] const QSet<QString> &chosenLanguages() const { return m_choice.languages; }
    [[nodiscard]] int filterCount() const { return searchFilterCount(m_choice); }
    [[nodiscard]] QString filterLabel() const;
    [[nodiscard]] QStringList kindLabels() const;
    [[nodiscard]] QStringList sortLabels() const;
    [[nodiscard]] QStringList ratingLabels() const;
    [[nodiscard]] QVariantList languages() const;
    [[nodiscard]] const std::vector<LanguageChip> &languageChips() const { return m_languages; }
    [[nodiscard]] const QStringList &categoryChips() const { return m_categoryChips; }
    [[nodiscard]] int categoryChip() const;
    [[nodiscard]] bool showRecent() const;
    [[nodiscard]] QStringList searches() const;
    [[nodiscard]] bool noMatch() const { return !showRecent() && m_results.empty(); }
    [[nodiscard]] QString noMatchText() const { return searchNoMatchText(m_choice); }
    [[nodiscard]] int revision() const { return m_revision; }
    [[nodiscard]] int rowsRevision() const { return m_rowsRevision; }
    [[nodiscard]] double posterScale() const { return m_posterScale; }
    [[nodiscard]] const MediaList &results() const { return m_results; }
    [[nodiscard]] const MediaList &section(int section) const;
    // How many times the index was searched.
    [[nodiscard]] int searchCount() const { return m_search.searches(); }

    // Every change of the field: the category goes back to any.
    Q_INVOKABLE void setQuery(const QString &text);
    // The field was submitted: the text is remembered.
    Q_INVOKABLE void submit(const QString &text);
    // A text from the voice button: searched and remembered.
    Q_INVOKABLE void spoken(const QString &text);
    // What the voice button listens for: the whole shown catalog, the results on screen first,
    // then the favourites and the recently watched.
    [[nodiscard]] VoiceInput::NameSource voiceNames() const override;
    // A recent search picked: searched, not remembered again.
    Q_INVOKABLE void pickRecent(const QString &text);
    Q_INVOKABLE void clearRecent();
    Q_INVOKABLE void chooseKind(int index);
    Q_INVOKABLE void chooseSort(int index);
    Q_INVOKABLE void chooseRating(int index);
    Q_INVOKABLE void chooseCategory(int index);
    Q_INVOKABLE void toggleLanguage(const QString &code);
    Q_INVOKABLE void toggleFilters();

    // "Channels  ·  12", or empty for a kind without results.
    Q_INVOKABLE [[nodiscard]] QString header(int section) const;
    // The rows of the result list at this width: {header, section} for a section's heading and
    // {section, start, count, tileWidth, tileHeight} for a row of tiles.
    Q_INVOKABLE [[nodiscard]] QVariantList rows(double width) const;
    Q_INVOKABLE [[nodiscard]] QVariant itemAt(int section, int index) const;
    Q_INVOKABLE [[nodiscard]] bool isFavorite(int section, int index) const;
    // Only channels show the offline mark.
    Q_INVOKABLE [[nodiscard]] bool isOffline(int section, int index) const;
    // Remembers the query, then opens the result; a channel gets the channel section as its queue.
    Q_INVOKABLE bool open(int section, int index);
    Q_INVOKABLE void menu(QQuickItem *context, int section, int index);
    // Pushes the discover page.
    Q_INVOKABLE bool openDiscover();

Q_SIGNALS:
    void navigatorChanged();
    void inputsChanged();
    void changed();
    void rowsChanged();

private:
    void connectInputs();
    void rebuild();
    [[nodiscard]] MediaItemPtr at(int section, int index) const;

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_appChanged;
    QMetaObject::Connection m_settingsChanged;
    SearchChoice m_choice;
    bool m_filtersOpen = false;
    SearchResults m_search;
    MediaList m_results;
    std::array<MediaList, kSections> m_sections;
    std::vector<LanguageChip> m_languages;
    QStringList m_categoryChips;
    double m_posterScale = 1.0;
    int m_revision = 0;
    int m_rowsRevision = 0;
};

} // namespace brintle
