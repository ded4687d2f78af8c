#pragma once

#include "services/playback/play_choices.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QQuickItem;

namespace brintle {

class SettingsState;

// The state of the "Play options" sheet: where to start, which copy, audio, subtitles and speed
// for one play. Every pick changes one field; nothing is stored in the settings.
class PlayOptionsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by showPlayOptions")
    Q_PROPERTY(bool hasResume READ hasResume CONSTANT FINAL)
    Q_PROPERTY(QString resumeLabel READ resumeLabel CONSTANT FINAL)
    Q_PROPERTY(bool fromResume READ fromResume NOTIFY changed FINAL)
    // Empty when there is only the one copy (no COPY section).
    Q_PROPERTY(QStringList copies READ copies CONSTANT FINAL)
    Q_PROPERTY(int copyIndex READ copyIndex NOTIFY changed FINAL)
    Q_PROPERTY(QStringList languages READ languages CONSTANT FINAL)
    // -1: as in the settings.
    Q_PROPERTY(int audioIndex READ audioIndex NOTIFY changed FINAL)
    // -2: as in the settings, -1: off.
    Q_PROPERTY(int subtitleIndex READ subtitleIndex NOTIFY changed FINAL)
    Q_PROPERTY(QStringList speeds READ speeds CONSTANT FINAL)
    // -1: as in the settings.
    Q_PROPERTY(int speedIndex READ speedIndex NOTIFY changed FINAL)
    Q_PROPERTY(QString speedSettingLabel READ speedSettingLabel CONSTANT FINAL)
    Q_PROPERTY(bool resumeHere READ resumeHere NOTIFY changed FINAL)
    // The request as plain values: "start" (ms or null), "copy" (index), "audioLang", "subLang",
    // "subsOn", "speed" (each null when it follows the settings).
    Q_PROPERTY(QVariantMap requestMap READ requestMap NOTIFY changed FINAL)

public:
    static constexpr int kAsInSettings = -1;
    static constexpr int kSubtitlesAsInSettings = -2;
    static constexpr int kSubtitlesOff = -1;

    PlayOptionsModel(MediaItemPtr item, std::optional<std::chrono::milliseconds> resume, MediaList others,
                     double settingsSpeed, QObject *parent = nullptr);

    [[nodiscard]] bool hasResume() const { return m_resume.has_value(); }
    [[nodiscard]] QString resumeLabel() const;
    [[nodiscard]] bool fromResume() const { return m_fromResume; }
    [[nodiscard]] QStringList copies() const;
    [[nodiscard]] int copyIndex() const { return m_copy; }
    [[nodiscard]] static QStringList languages();
    [[nodiscard]] int audioIndex() const { return m_audio; }
    [[nodiscard]] int subtitleIndex() const { return m_subtitles; }
    [[nodiscard]] static QStringList speeds();
    [[nodiscard]] int speedIndex() const { return m_speed; }
    [[nodiscard]] QString speedSettingLabel() const;
    // Resume holds only for the sheet's own copy, with a position, while "Resume" is picked.
    [[nodiscard]] bool resumeHere() const;
    [[nodiscard]] PlayRequest request() const;
    [[nodiscard]] QVariantMap requestMap() const;

    Q_INVOKABLE void setFromResume(bool on);
    Q_INVOKABLE void pickCopy(int index);
    Q_INVOKABLE void pickAudio(int index);
    Q_INVOKABLE void pickSubtitles(int index);
    Q_INVOKABLE void pickSpeed(int index);

Q_SIGNALS:
    void changed();

private:
    MediaItemPtr m_item;
    std::optional<std::chrono::milliseconds> m_resume;
    MediaList m_copies; // the item first, then the others
    double m_settingsSpeed;
    bool m_fromResume;
    int m_copy = 0;
    int m_audio = kAsInSettings;
    int m_subtitles = kSubtitlesAsInSettings;
    int m_speed = kAsInSettings;
};

// Shows "Play options" for `item` over the window of `context` and completes with the request
// when the play button is pressed, or with none when the sheet is dismissed.
QCoro::Task<std::optional<PlayRequest>> showPlayOptions(QQuickItem *context, MediaItemPtr item,
                                                        std::optional<std::chrono::milliseconds> resume,
                                                        MediaList others, SettingsState *settings = nullptr);

} // namespace brintle
