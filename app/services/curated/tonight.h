#pragma once

#include "models/media.h"
#include "services/curated/guide_inputs.h"
#include "services/guide/xmltv.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace brintle {

// The four days of the tonight home's chips. Behaves like an enumeration that knows its label.
class TonightDay
{
public:
    enum Value : std::uint8_t { now, tonight, tomorrow, catchUp };
    static constexpr int count = 4;

    constexpr TonightDay(Value value = now) : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return m_value; }        // NOLINT(google-explicit-constructor)

    [[nodiscard]] static const std::array<TonightDay, count> &values();
    // English ("Catch-up"); callers translate it when they show it.
    [[nodiscard]] QString label() const;

private:
    Value m_value;
};

// What an entry is: on now, starting later, a title to continue, one saved to My List, or a
// past programme the provider can replay. The numbers are the kinds' indices.
enum class TonightKind : std::uint8_t { live = 0, upcoming = 1, resume = 2, saved = 3, archive = 4 };

struct TonightEntry {
    TonightKind kind = TonightKind::live;
    MediaItemPtr item;                  // the channel, film or series
    std::optional<Programme> programme; // none for resume and saved entries
    QString reason;                     // one English line that says why it is listed
};

using TonightList = std::vector<TonightEntry>;

// Whether the provider can replay a past programme of a channel (AppState's catch-up test).
using ArchiveTest = std::function<bool(const MediaItemPtr &channel, const Programme &programme)>;
// An item's resume position, none when the user has not started it.
using ResumeFor = std::function<std::optional<std::chrono::milliseconds>(const MediaItemPtr &item)>;

// The scored picks of the guide for `day` (at most 6, at most 2 a channel, a title once), in
// start order (catch-up: latest first), then for now and tonight the titles to continue and
// the saved ones. `channels` are the shown live channels in catalog order, `favorites` My List
// and `recent` the recently played items, most recent first. The evening ends at nightEnd in
// `zone`, whose clock also decides prime time.
[[nodiscard]] TonightList buildTonight(const ArchiveTest &archiveTest, const MediaList &channels, TonightDay day,
                                       const MediaList &favorites, const QDateTime &now,
                                       const ProgrammesFor &programmesFor, const MediaList &recent,
                                       const ResumeFor &resumeFor, const QTimeZone &zone = QTimeZone::systemTimeZone());

// "Any time" for an entry without a programme, else the programme's start as `format` writes it.
[[nodiscard]] QString tonightTimeLabel(const TonightEntry &entry,
                                       const std::function<QString(const QDateTime &)> &format);

// The text under which the picks count a title once: lower case, every run of characters that
// are neither letters nor digits (of any script) one blank, no blank at either end.
[[nodiscard]] QString tonightTitleKey(QStringView title);

} // namespace brintle
