#pragma once

#include "models/media.h"
#include "models/title_details.h"
#include "screens/details/detail_page.h"
#include "services/playback/play_choices.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace brintle {

class Navigator;

class AppState;
class SettingsState;
class UrlLauncher;

// "59 min left", "1h 5m left": what is left of a film after `resume`, in whole minutes; none
// under a minute, and none without a stored duration (0), which leaves nothing positive.
[[nodiscard]] std::optional<QString> remainingText(std::chrono::milliseconds resume, qint64 durationMs);

// The hero's chips of a film: year, running time, rating, age rating, resolution, sound and
// language, each only when known.
[[nodiscard]] QStringList filmChips(const MediaItem &item, const TmdbInfo *info,
                                    const std::optional<QString> &language);

// Behind DetailScreen.qml, the page of one film: its details (one lookup for the page's life,
// the item's own fields until then and when it finds nothing), the actions that fit the stored
// position and marks, and the bodies of the four tabs. Everything follows the state and the
// settings while the page stands.
class FilmDetailModel : public brintle::TitlePageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString remaining READ remaining NOTIFY changed FINAL)
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY changed FINAL)
    Q_PROPERTY(double progress READ progress NOTIFY changed FINAL)
    Q_PROPERTY(QString directors READ directors NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList fileFacts READ fileFacts NOTIFY changed FINAL)
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY changed FINAL)
    // {title, subtitle} per other copy, best first.
    Q_PROPERTY(QVariantList copies READ copies NOTIFY changed FINAL)

public:
    // Ids: "play", "startOver", "resume", "options", "favorite", "collection", "trailer", "watched".
    using Button = DetailButton;

    explicit FilmDetailModel(QObject *parent = nullptr);

    FilmDetailModel(AppState *state, SettingsState *settings, MediaItemPtr item, QQuickItem *context,
                    QObject *parent = nullptr);
    ~FilmDetailModel() override;

    // Asks for the details, once for the model's life.
    void lookUp() override;
    // The details' answer (none: nothing known); the page shows it from now on.
    void setInfo(TmdbInfoPtr info);
    [[nodiscard]] const TmdbInfoPtr &info() const { return m_info; }
    [[nodiscard]] bool loading() const override { return m_loading; }

    [[nodiscard]] QString backdrop() const override;
    [[nodiscard]] QString poster() const override;
    [[nodiscard]] QString tagline() const override;
    [[nodiscard]] QStringList chips() const override;
    [[nodiscard]] std::optional<QString> languageCode() const;

    [[nodiscard]] std::optional<std::chrono::milliseconds> resume() const;
    [[nodiscard]] std::vector<Button> buttonList() const;
    [[nodiscard]] QVariantList buttons() const override;
    [[nodiscard]] QString remaining() const;
    [[nodiscard]] bool hasProgress() const;
    [[nodiscard]] double progress() const;

    [[nodiscard]] static QStringList tabs();
    [[nodiscard]] QStringList tabList() const override { return tabs(); }
    [[nodiscard]] QString plot() const override;
    [[nodiscard]] QStringList genres() const override;
    [[nodiscard]] QString directors() const;
    [[nodiscard]] QVariantList people() const override;
    [[nodiscard]] MediaListPtr similarList() const;
    [[nodiscard]] QVariantList similar() const override;
    [[nodiscard]] std::vector<std::pair<QString, std::optional<QString>>> factRows() const;
    [[nodiscard]] QVariantList facts() const override;
    [[nodiscard]] std::vector<std::pair<QString, std::optional<QString>>> fileRows() const;
    [[nodiscard]] QVariantList fileFacts() const;
    [[nodiscard]] bool hasFile() const { return m_info && m_info->tech.has_value(); }
    [[nodiscard]] MediaListPtr copyList() const;
    [[nodiscard]] QVariantList copies() const;

    // Runs a button's action by its id.
    Q_INVOKABLE void activate(const QString &id);
    // Opens a title of More like this, or another copy by its place in `copies`.
    Q_INVOKABLE bool openTitle(const QVariant &item);
    Q_INVOKABLE bool openCopy(int index);

    // Plays the film through the routing; true when a page opened.
    bool play(const MediaItemPtr &item, std::optional<std::chrono::milliseconds> at, const PlayChoices &choices = {});
    // Plays from the beginning; the stored position goes only once playback was opened.
    bool playFromStart(const MediaItemPtr &item, const PlayChoices &choices = {});
    // The play options sheet, then the play it asks for; ends when that is done.
    QCoro::Task<> options();

private:
    void watchState();
    [[nodiscard]] bool autoResume() const;
    [[nodiscard]] MediaListPtr shownFilms() const;

    TmdbInfoPtr m_info;
    bool m_loading = true;
    bool m_asked = false;
};

} // namespace brintle
