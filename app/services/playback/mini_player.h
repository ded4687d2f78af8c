#pragma once

#include "models/media.h"

#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>

namespace brintle {

class MpvEngine;

// A running engine handed from one player to another (full-screen player, watch page, mini
// player) without reopening its stream. The engine carries its own picture (its render slot),
// so a video view of the receiver shows it as soon as it is given the engine. Whoever receives
// a session owns the engine and disposes it, and takes over keeping the display awake.
struct MiniSession {
    std::shared_ptr<MpvEngine> player;
    MediaItemPtr item;
    std::optional<MediaList> queue;    // live channels to zap through
    std::optional<MediaList> episodes; // the series' episodes in order
    QString title;
    bool catchUp = false;
};

} // namespace brintle

// Expanding the mini player hands its session to the full player through the route's arguments.
Q_DECLARE_METATYPE(brintle::MiniSession)
