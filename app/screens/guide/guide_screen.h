#pragma once

#include "models/media.h"
#include "navigation/navigator.h"
#include "screens/guide/now_next_list.h"
#include "services/guide/xmltv.h"

#include <QDateTime>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class AppState;
class SettingsState;

// Behind GuideScreen.qml, the Guide tab: the shown live channels as filtered and cut to a
// category, the chips, grid or now-and-next list, and the channel the preview shows. The first
// press on a channel selects it for the preview and a second one plays it. A home page that
// embeds the screen gives it a focus callback instead: then there is no preview, every press
// plays, and every focused channel and programme is reported to the callback.
class GuideScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ appState WRITE setAppState NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    // (channel, programme or null), from a home page that embeds the screen.
    Q_PROPERTY(QJSValue focusCallback READ focusCallback WRITE setFocusCallback NOTIFY inputsChanged FINAL)
    Q_PROPERTY(bool embedded READ embedded NOTIFY inputsChanged FINAL)
    // The shown catalog has no live channels: only "No live channels." shows.
    Q_PROPERTY(bool nothing READ nothing NOTIFY listsChanged FINAL)
    Q_PROPERTY(QString nothingText READ nothingText NOTIFY listsChanged FINAL)
    // The channels as filtered and cut to the category, in order; also the play queue.
    Q_PROPERTY(QVariantList channels READ channelsVariant NOTIFY listsChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY listsChanged FINAL)
    Q_PROPERTY(QStringList chips READ chips NOTIFY listsChanged FINAL)
    Q_PROPERTY(int chip READ chip NOTIFY listsChanged FINAL)
    // The grid/list switch shows only while there is a guide to draw a grid from.
    Q_PROPERTY(bool canSwitch READ canSwitch NOTIFY listsChanged FINAL)
    // "grid" or "list": what the user chose.
    Q_PROPERTY(QString mode READ modeName NOTIFY bodyChanged FINAL)
    // "list", "loading", "error" or "grid": what the body shows.
    Q_PROPERTY(QString body READ bodyName NOTIFY bodyChanged FINAL)
    Q_PROPERTY(QString errorText READ errorText NOTIFY bodyChanged FINAL)
    // The now-and-next rows while the body is the list; null otherwise.
    Q_PROPERTY(brintle::NowNextList *nowNext READ nowNext NOTIFY bodyChanged FINAL)
    Q_PROPERTY(bool showPreview READ showPreview NOTIFY selectionChanged FINAL)
    Q_PROPERTY(QVariant previewChannel READ previewChannelVariant NOTIFY selectionChanged FINAL)
    // { title, start, stop, desc } or null.
    Q_PROPERTY(QVariant previewProgramme READ previewProgrammeVariant NOTIFY selectionChanged FINAL)

public:
    enum class Mode { grid, list };
    enum class Body { list, loading, error, grid };
    using Clock = std::function<QDateTime()>;
    using FocusCallback = std::function<void(const MediaItemPtr &, const std::optional<Programme> &)>;

    explicit GuideScreenModel(QObject *parent = nullptr);

    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    ~GuideScreenModel() override;

    [[nodiscard]] AppState *appState() const { return m_app; }
    void setAppState(AppState *state);
    [[nodiscard]] SettingsState *settingsState() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    [[nodiscard]] QJSValue focusCallback() const { return m_jsCallback; }
    void setFocusCallback(const QJSValue &callback);
    void setFocusCallback(FocusCallback callback);
    [[nodiscard]] bool embedded() const;
    // For tests: the clock the now-and-next lines read.
    void setClock(Clock clock);

    [[nodiscard]] bool nothing() const { return m_nothing; }
    [[nodiscard]] static QString nothingText();
    [[nodiscard]] const MediaListPtr &list() const { return m_list; }
    [[nodiscard]] QVariantList channelsVariant() const;
    [[nodiscard]] int count() const { return static_cast<int>(m_list->size()); }
    [[nodiscard]] const QStringList &chips() const { return m_chips; }
    [[nodiscard]] int chip() const;
    [[nodiscard]] bool canSwitch() const;
    [[nodiscard]] Mode mode() const { return m_mode; }
    [[nodiscard]] QString modeName() const;
    [[nodiscard]] Body body() const { return m_body; }
    [[nodiscard]] QString bodyName() const;
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] NowNextList *nowNext() const { return m_nowNext; }
    [[nodiscard]] bool showPreview() const { return !embedded() && m_preview != nullptr; }
    [[nodiscard]] const MediaItemPtr &previewChannel() const { return m_preview; }
    [[nodiscard]] std::optional<Programme> previewProgramme() const;
    [[nodiscard]] QVariant previewChannelVariant() const;
    [[nodiscard]] QVariant previewProgrammeVariant() const;
    [[nodiscard]] const MediaItemPtr &selected() const { return m_selected; }

    // Chip 0 is "All"; chip n the catalog's live category n - 1.
    Q_INVOKABLE void choose(int chip);
    Q_INVOKABLE void setMode(const QString &mode);
    void setMode(Mode mode);
    // Asks the state for the guide once, after `page` has drawn its first frame.
    Q_INVOKABLE void startAfterFirstFrame(QQuickItem *page);
    // The guide load of the screen's first frame; later calls do nothing.
    void requestGuide();
    // Loads the guide again, even after an earlier success.
    Q_INVOKABLE void retry();

    // A channel or an on-now programme was pressed: true when it only became the selection,
    // false when the caller must open the channel.
    Q_INVOKABLE bool pick(const QVariant &channel, const QVariant &programme);
    bool pick(const MediaItemPtr &channel, const std::optional<Programme> &programme);
    // A grid cell gained focus.
    Q_INVOKABLE void focused(const QVariant &channel, const QVariant &programme);
    void focused(const MediaItemPtr &channel, const std::optional<Programme> &programme);
    // A now-and-next row was pressed: picks the channel, and opens it when the pick says so.
    Q_INVOKABLE void press(const QVariant &channel);

    // A programme as QML hands it around, and back.
    [[nodiscard]] static QVariant programmeVariant(const std::optional<Programme> &programme);
    [[nodiscard]] static std::optional<Programme> programmeOf(const QVariant &value);

Q_SIGNALS:
    void navigatorChanged();
    void inputsChanged();
    void listsChanged();
    void bodyChanged();
    void selectionChanged();

private:
    void connectInputs();
    void rebuild();
    void updateBody();
    void updatePreview();

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QMetaObject::Connection m_appChanged;
    QJSValue m_jsCallback;
    FocusCallback m_callback;
    Clock m_clock;

    bool m_nothing = true;
    CategoryListPtr m_categories;
    QStringList m_chips;
    std::optional<QString> m_category;
    MediaListPtr m_list = std::make_shared<const MediaList>();
    Mode m_mode = Mode::grid;
    Body m_body = Body::grid;
    QPointer<NowNextList> m_nowNext;
    QPointer<Navigator> m_navigator;
    bool m_guideAsked = false;
    MediaItemPtr m_selected;
    std::optional<Programme> m_selectedProgramme;
    MediaItemPtr m_preview;
};

} // namespace brintle
