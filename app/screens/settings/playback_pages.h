#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantList>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("navigation/navigator.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class Navigator;
class SettingsState;

// The choices of the two preferred-language rows: maps of `value` (the codes) and English
// `label`, in the order they are offered.
[[nodiscard]] QVariantList languageOptions();
// The shader row's line: how many shaders are switched on, then what the list holds.
[[nodiscard]] QString shaderSummary(int enabled);

// The "Playback" page: the options of its choice rows, the shader row's line, and every change
// written to the settings at once. The page shows the settings as SettingsState has them.
class PlaybackPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY settingsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    // Maps of `value` (in the setting's kind) and English `label`.
    Q_PROPERTY(QVariantList aspectOptions READ aspectOptions CONSTANT FINAL)
    Q_PROPERTY(QVariantList speedOptions READ speedOptions CONSTANT FINAL)
    Q_PROPERTY(QVariantList seekOptions READ seekOptions CONSTANT FINAL)
    Q_PROPERTY(QVariantList skipOptions READ skipOptions CONSTANT FINAL)
    Q_PROPERTY(QVariantList hideOptions READ hideOptions CONSTANT FINAL)
    Q_PROPERTY(QVariantList languageOptions READ languageOptions CONSTANT FINAL)
    Q_PROPERTY(QVariantList decoderOptions READ decoderOptions CONSTANT FINAL)
    Q_PROPERTY(QVariantList bufferOptions READ bufferOptions CONSTANT FINAL)
    Q_PROPERTY(QString shaderSubtitle READ shaderSubtitle NOTIFY changed FINAL)

public:
    explicit PlaybackPageModel(QObject *parent = nullptr);

    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);

    [[nodiscard]] static QVariantList aspectOptions();
    [[nodiscard]] static QVariantList speedOptions();
    [[nodiscard]] static QVariantList seekOptions();
    [[nodiscard]] static QVariantList skipOptions();
    [[nodiscard]] static QVariantList hideOptions();
    [[nodiscard]] static QVariantList languageOptions() { return brintle::languageOptions(); }
    [[nodiscard]] static QVariantList decoderOptions();
    [[nodiscard]] static QVariantList bufferOptions();
    [[nodiscard]] QString shaderSubtitle() const;

    // Stores one setting; the error's text when it was refused, else an empty text.
    Q_INVOKABLE QString set(const QString &key, const QVariant &value);
    // The picture shader list, as a page of its own.
    Q_INVOKABLE void openShaders();

Q_SIGNALS:
    void changed();
    void settingsChanged();
    void navigatorChanged();

private:
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_watch;
};

// The "Subtitles" page: the colours on offer and every change written at once. The preview and
// the rows read the subtitle settings themselves.
class SubtitlesPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY settingsChanged FINAL)
    // Maps of `argb` (the stored value, as a number), `color` and English `name`, in order.
    Q_PROPERTY(QVariantList colors READ colors CONSTANT FINAL)

public:
    using QObject::QObject;

    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] static QVariantList colors();

    // Stores one setting; the error's text when it was refused, else an empty text.
    Q_INVOKABLE QString set(const QString &key, const QVariant &value);

Q_SIGNALS:
    void settingsChanged();

private:
    QPointer<SettingsState> m_settings;
};

} // namespace brintle
