#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <optional>

class QQuickItem;

namespace brintle {

// One entry of the settings screen's list: English texts, translated each time they are shown,
// and the icon's name.
struct SettingsSection {
    const char *title;
    const char *subtitle;
    const char *icon;
};

inline constexpr std::array<SettingsSection, 11> kSettingsSections{{
    {"Source & library", "Provider, reload, saved sources", "dns"},
    {"Playback", "Resume, seeking, languages, decoder", "play_circle_outline"},
    {"Subtitles", "Size, color, position", "subtitles_outlined"},
    {"Appearance", "Text size, posters, start screen", "palette_outlined"},
    {"Library & guide", "Filters, sorting, clock", "video_collection_outlined"},
    {"Sync", "Keep your devices in step, with your own server", "cloud_sync_outlined"},
    {"Reminders", "Programmes you asked to be told about", "notifications_none"},
    {"Profiles & PIN", "Who is watching, Kids profiles, PIN lock", "family_restroom"},
    {"Network & metadata", "User-Agent, TMDB", "public"},
    {"Data & backup", "Backup, history, reset", "storage_outlined"},
    {"About", "Version, updates, support", "info_outline"},
}};

// The longest name a profile takes.
inline constexpr int kProfileNameLength = 20;

// Asks for a profile's new name, starting from `current`: the text trimmed after "Save" or the
// enter key (possibly empty: the caller decides), nothing after "Cancel" or a dismissal.
QCoro::Task<std::optional<QString>> askRename(QQuickItem *context, QString current);

} // namespace brintle
