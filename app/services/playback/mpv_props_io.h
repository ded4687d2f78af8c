#pragma once

#include "services/playback/chapters.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

namespace brintle {

class MpvEngine;

// Property writers the players run, in order, before a stream opens. Each acts only on a
// live engine: null does nothing. Failures of applyPreview/applyBuffer/allowRewind/
// applyShaders reach the caller; the others go on past a refused set.
QCoro::Task<> applyPreview(MpvEngine *player);
QCoro::Task<> applyBuffer(MpvEngine *player, int seconds);
QCoro::Task<> allowRewind(MpvEngine *player, int mebibytes);
QCoro::Task<> applyFastStart(MpvEngine *player, bool on);
QCoro::Task<> applyPlaybackPrefs(MpvEngine *player, const QString &audioLanguage, const QString &subtitleLanguage,
                                 bool subtitlesOn, const QString &userAgent);
// How subtitles look: the settings "subColor" (ARGB), "subBg", "subSize", "subBold" and
// "subBottom". Best effort, like the playback preferences.
struct SubtitleStyle {
    qint64 color = 0xFFFFFFFF;
    bool background = false;
    double size = 36;
    bool bold = false;
    double bottom = 48;
};
QCoro::Task<> applySubtitleStyle(MpvEngine *player, SubtitleStyle style);
// (shader id, source) in running order; an empty list removes every shader.
QCoro::Task<> applyShaders(MpvEngine *player, const QList<QPair<QString, QString>> &shaders);
// Never fails: no engine, an unreadable or malformed list all give no chapters.
QCoro::Task<QList<Chapter>> readChapters(MpvEngine *player);

// The private folder shader files are written to; tests point it elsewhere.
[[nodiscard]] QString shaderFolder();
void setShaderFolderForTesting(const QString &folder);
// The file name of a shader id: anything but A-Z, a-z, 0-9, "_" and "-" becomes "_".
[[nodiscard]] QString shaderFileName(const QString &id);

} // namespace brintle
