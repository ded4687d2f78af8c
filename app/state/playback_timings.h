#pragma once

#include "models/media.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <chrono>
#include <functional>
#include <memory>

namespace brintle {

class WakeLock;

// The waits of a playing session; tests shorten them.
struct SessionTimings {
    std::chrono::milliseconds save{5000};   // resume position
    std::chrono::milliseconds stall{15000}; // live open without playback -> next copy
    // The chapter reads of a film: after the first wait, then each further one (2, 7 and 19 s).
    std::array<std::chrono::milliseconds, 3> chapterWaits{
        std::chrono::milliseconds(2000), std::chrono::milliseconds(5000), std::chrono::milliseconds(12000)};
    std::chrono::milliseconds countdownTick{1000}; // one step of the up-next countdown
};

// The full-screen player's waits.
struct PlayerTimings {
    std::chrono::milliseconds tick{1000};         // live readouts
    std::chrono::milliseconds notice{2000};       // a notice's time on screen
    std::chrono::milliseconds stats{1000};        // statistics refresh
    std::chrono::milliseconds seekGap{160};       // relative seeks closer than this are dropped
    std::chrono::milliseconds secondUnit{1000};   // one "second" of the hide setting
    std::chrono::milliseconds sleepMinute{60000}; // one minute of the sleep timer
};

// The full-screen player's waits for live channels.
struct LiveTimings {
    std::chrono::milliseconds zapStep{450};     // after next / previous presses
    std::chrono::milliseconds zapChoice{150};   // after a direct choice
    std::chrono::milliseconds digits{1800};     // after the last typed digit
    std::chrono::milliseconds rewindCheck{500}; // before a rewind is judged
};

// The watch page's waits.
struct WatchTimings {
    std::chrono::milliseconds tick{30000};      // live readouts; every tenth reloads the guide
    std::chrono::milliseconds zap{450};         // after the last channel step
    std::chrono::milliseconds toast{1600};      // a notice's time on screen
    std::chrono::milliseconds hideSecond{1000}; // one of the "controlsHideSecs" before the bar hides
    std::chrono::milliseconds doubleTap{0};     // a second tap's window; 0: the system's
};

// Every wait of playback and its views.
struct PlaybackTimings {
    SessionTimings session;
    PlayerTimings player;
    LiveTimings live;
    WatchTimings watch;
    std::chrono::milliseconds previewFade{350}; // a preview tile's picture fading in
};

// The clocks playback reads; an empty one is the system's.
struct PlaybackClocks {
    std::function<qint64()> steadyMs; // monotonic: the pace of held keys
    std::function<qint64()> wallMs;   // since the epoch: the live edge, the guide's now

    [[nodiscard]] qint64 steady() const;
    [[nodiscard]] qint64 wall() const;
};

// What the composition root (or a test) hands to Playback besides the engines.
struct PlaybackOptions {
    PlaybackTimings timings;
    PlaybackClocks clocks;
    // The host's switch that keeps the display awake; none keeps nothing awake.
    std::shared_ptr<WakeLock> wakeLock;
    // The other copies of a channel to fail over to; empty: the library's merged copies.
    std::function<MediaList(const MediaItem &)> alternates;
    // Scheme, host and port of the subtitle search service; empty: the service itself.
    QString subtitleService;
};

} // namespace brintle
