/*
 * Decides whether a forward jump looks like skipping an intro, stores such a window as JSON and
 * later turns it into a skip hint. Times are microseconds in memory and milliseconds in JSON.
 */
#include "services/playback/skip_memory.h"

#include <nlohmann/json.hpp>

#include <QHashFunctions>

#include <cmath>

namespace brintle {

using std::chrono::seconds;

Json IntroWindow::toJson() const
{
    Json json = Json::object();
    // The division drops anything below a millisecond, so a window may come back slightly earlier
    // than it was.
    json["f"] = static_cast<std::int64_t>(from.count() / 1000);
    json["t"] = static_cast<std::int64_t>(to.count() / 1000);
    return json;
}

IntroWindow IntroWindow::fromJson(const Json &json)
{
    auto millis = [&json](const char *key) {
        if (!json.is_object())
            throw RecordError("an intro window must be a JSON object");
        auto it = json.find(key);
        if (it == json.end() || !it->is_number())
            throw RecordError(std::string("\"") + key + "\" must be a number");
        const double value = it->get<double>();
        // The limit keeps the multiplication by 1000 below within 64 bits: 9e15 becomes 9e18, just
        // under the maximum.
        if (!std::isfinite(value) || std::abs(value) > 9e15)
            throw RecordError(std::string("\"") + key + "\" is out of range");
        return Micros(static_cast<std::int64_t>(std::trunc(value)) * 1000);
    };
    return IntroWindow{millis("f"), millis("t")};
}

std::size_t qHash(const IntroWindow &window, std::size_t seed) noexcept
{
    return qHashMulti(seed, window.from.count(), window.to.count());
}

std::optional<IntroWindow> learnIntro(Micros from, Micros to, Micros duration)
{
    const Micros length = to - from;
    // A jump from 60 s to 150 s in a 1,500 s episode passes; an unknown duration of 0 does not.
    if (from <= seconds(480) && length >= seconds(45) && length <= seconds(240) && duration >= seconds(900))
        return IntroWindow{from, to};
    return std::nullopt;
}

std::optional<SkipHint> introHintFromMemory(const IntroWindow &window, Micros position, Micros duration)
{
    // The hint appears 10 s early: a window from 60 s shows it at 50 s, one from 15 s right from
    // the start.
    const Micros begin = window.from > seconds(20) ? window.from - seconds(10) : Micros(0);
    if (position < begin || position >= window.to - seconds(3))
        return std::nullopt;
    // A duration of 0 or less skips this check; otherwise the window must end before the episode
    // does.
    if (duration > Micros(0) && !(window.to < duration))
        return std::nullopt;
    return SkipHint{SkipKind::intro, window.to};
}

} // namespace brintle
