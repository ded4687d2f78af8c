#pragma once

#include "models/media.h"
#include "models/title_details.h"
#include "navigation/navigator.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <optional>
#include <vector>

namespace brintle {

class AppState;
class SettingsState;

// Behind PeekSheet.qml, the quick look at a film or a series: what the item carries, replaced
// field by field by its details once they arrive (one lookup for the sheet's life), and the
// buttons that fit the item and the user's marks, which follow the state while the sheet is open.
class PeekModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by showPeek")
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(bool series READ series CONSTANT FINAL)
    Q_PROPERTY(QString poster READ poster NOTIFY changed FINAL)
    Q_PROPERTY(QString plot READ plot NOTIFY changed FINAL)
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed FINAL)
    Q_PROPERTY(QString genres READ genres NOTIFY changed FINAL)
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY changed FINAL)
    Q_PROPERTY(double progress READ progress NOTIFY changed FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    // {id, label, icon, filled} in order; the first takes the focus.
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed FINAL)

public:
    struct Button {
        QString id; // "play", "episodes", "details", "favorite", "watched"
        QString label;
        QString icon;
        bool filled = false;
    };

    // `context` is the place the sheet was opened from: notices go there.
    PeekModel(AppState *state, SettingsState *settings, Navigator *navigator, MediaItemPtr item, QQuickItem *context,
              QObject *parent = nullptr);
    ~PeekModel() override;

    [[nodiscard]] QString name() const { return m_item ? m_item->name : QString(); }
    [[nodiscard]] bool series() const { return m_item && m_item->kind == MediaKind::series; }
    [[nodiscard]] QString poster() const;
    [[nodiscard]] QString plot() const;
    [[nodiscard]] std::optional<int> year() const;
    [[nodiscard]] std::optional<QString> rating() const;
    [[nodiscard]] QStringList chips() const;
    [[nodiscard]] QString genres() const;
    [[nodiscard]] bool hasProgress() const;
    [[nodiscard]] double progress() const;
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] const TmdbInfoPtr &info() const { return m_info; }
    [[nodiscard]] std::vector<Button> buttonList() const;
    [[nodiscard]] QVariantList buttons() const;

    // Runs a button's action by its id.
    Q_INVOKABLE void activate(const QString &id);

    // The lookup's answer; the sheet shows it from now on.
    void setInfo(TmdbInfoPtr info);

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    void play();
    void open();
    [[nodiscard]] std::optional<std::chrono::milliseconds> resume() const;
    [[nodiscard]] bool autoResume() const;

    QPointer<AppState> m_state;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    MediaItemPtr m_item;
    QPointer<QQuickItem> m_context;
    TmdbInfoPtr m_info;
    bool m_loading = true;
};

// Opens the peek sheet of a film or a series over the window of `context`; ends when it has
// closed.
QCoro::Task<> showPeek(QQuickItem *context, MediaItemPtr item, ScreenObjects objects);

} // namespace brintle
