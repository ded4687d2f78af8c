#pragma once

#include "models/media.h"
#include "services/playback/mpv_engine.h"
#include "services/playback/mpv_props_io.h"
#include "services/playback/play_choices.h"

#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <optional>

namespace brintle {

class SettingsState;

// The views a session is shown in: the full-screen player, the watch page and the mini player.
enum class PlaybackView { player, watch, mini };

// What a session starts with.
struct SessionStart {
    PlaybackView view = PlaybackView::player; // the view that opens it; it decides the opening steps
    QString title;                            // shown when no queue is given; else the item's name
    QString url;                              // opened when no queue is given; else the item's address
    MediaItemPtr item;                        // decides live or on-demand
    std::optional<MediaList> queue;           // live channels to step through; holds the item
    std::optional<MediaList> episodes;        // the series' episodes in play order
    std::optional<std::chrono::milliseconds> at;
    std::optional<PlayChoices> choices;
    bool catchUp = false;
};

// Everything an opening reads of the settings, read at once before the first engine call: the
// view and its settings may be gone by the time an engine call answers, while the engine lives on.
struct OpenPlan {
    bool live = false;
    int bufferSecs = 0;
    int rewindMiB = 48;
    bool fastStart = false;
    QString audioLang;
    QString subLang;
    bool subsOn = false;
    QString userAgent;
    double speed = 1.0;
    // The full player also styles the subtitles, applies the picture shaders and writes its steps
    // to the breadcrumbs.
    std::optional<SubtitleStyle> subtitleStyle;
    std::optional<QList<QPair<QString, QString>>> shaders;
    bool marks = false;
};

[[nodiscard]] OpenPlan planOpen(const SettingsState &settings, PlaybackView view, bool live,
                                const std::optional<PlayChoices> &choices);
// The enabled picture shaders as the engine takes them: (id, source) in running order.
[[nodiscard]] QList<QPair<QString, QString>> activeShaders(const SettingsState &settings);

// The engine of a session: a smaller demuxer buffer on a TV, hardware decoding unless the
// "decoder" setting says software; the mini player's own channels log only errors.
[[nodiscard]] MpvEngineConfig sessionEngineConfig(const SettingsState *settings, PlaybackView view);
// A preview tile's engine: 4 MiB of buffer whatever the device.
[[nodiscard]] MpvEngineConfig previewEngineConfig();

} // namespace brintle
