#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <qcoro/qcorotask.h>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class SettingsState;

// What "TV mode" says under its title: the same first sentence everywhere, then whether the
// device probe found a TV.
[[nodiscard]] QString tvModeSubtitle(bool deviceIsTv);

// The "Appearance" page: the options of its choice rows, the rows that follow other settings
// (the TV mode's subtitle, the Marvik address row shown only while its tab is on), the screensaver
// preview and the Marvik address dialog. The pickers of the page have models of their own. Every
// choice is written at once; the page holds nothing.
class AppearancePageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY settingsChanged FINAL)
    // The choice rows' options: maps of `value` (in the setting's type) and English `label`.
    Q_PROPERTY(QVariantList languageOptions READ languageOptions CONSTANT FINAL)
    Q_PROPERTY(QVariantList screensaverOptions READ screensaverOptions CONSTANT FINAL)
    Q_PROPERTY(QVariantList bedtimeOptions READ bedtimeOptions CONSTANT FINAL)
    Q_PROPERTY(QVariantList textSizeOptions READ textSizeOptions CONSTANT FINAL)
    Q_PROPERTY(QVariantList posterSizeOptions READ posterSizeOptions CONSTANT FINAL)
    Q_PROPERTY(QVariantList tvModeOptions READ tvModeOptions CONSTANT FINAL)
    Q_PROPERTY(QVariantList tvZoomOptions READ tvZoomOptions CONSTANT FINAL)
    Q_PROPERTY(QVariantList startOptions READ startOptions CONSTANT FINAL)
    Q_PROPERTY(QVariantList animeOptions READ animeOptions CONSTANT FINAL)
    Q_PROPERTY(QString tvModeSubtitle READ tvModeSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(bool marvikShown READ marvikShown NOTIFY changed FINAL)
    // The stored address as typed, or the project's own page when none is.
    Q_PROPERTY(QString marvikSubtitle READ marvikSubtitle NOTIFY changed FINAL)

public:
    explicit AppearancePageModel(QObject *parent = nullptr);

    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);

    [[nodiscard]] static QVariantList languageOptions();
    [[nodiscard]] static QVariantList screensaverOptions();
    [[nodiscard]] static QVariantList bedtimeOptions();
    [[nodiscard]] static QVariantList textSizeOptions();
    [[nodiscard]] static QVariantList posterSizeOptions();
    [[nodiscard]] static QVariantList tvModeOptions();
    [[nodiscard]] static QVariantList tvZoomOptions();
    [[nodiscard]] static QVariantList startOptions();
    [[nodiscard]] static QVariantList animeOptions();
    [[nodiscard]] QString tvModeSubtitle() const;
    [[nodiscard]] bool marvikShown() const;
    [[nodiscard]] QString marvikSubtitle() const;

    // Writes one row's choice; a value the setting refuses is logged and changes nothing.
    Q_INVOKABLE void store(const QString &key, const QVariant &value);
    // Shows the screensaver at once; nothing is stored.
    Q_INVOKABLE static void previewScreensaver();
    // Asks for the Marvik address over the window of `context` (see editMarvikAddress).
    Q_INVOKABLE void askMarvikAddress(QQuickItem *context);
    // The dialog: blanks store the empty address, an address the companion tab can open is stored
    // as typed (trimmed), any other gives a notice and stores nothing; Cancel changes nothing.
    QCoro::Task<> editMarvikAddress(QQuickItem *context);

Q_SIGNALS:
    void settingsChanged();
    void changed();

private:
    QPointer<SettingsState> m_settings;
    QMetaObject::Connection m_watch;
};

} // namespace brintle
