#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace brintle {

using Micros = std::chrono::microseconds;

struct Chapter {
    QString title;
    std::chrono::milliseconds start{0};
};

enum class SkipKind { intro, credits };

struct SkipHint {
    SkipKind kind = SkipKind::intro;
    Micros target{0};
};

// The engine's "chapter-list" as JSON text; anything unreadable gives no chapters.
[[nodiscard]] QList<Chapter> parseChapters(const QString &json);

// An intro or credits offer while more than 2 s of such a chapter remain.
[[nodiscard]] std::optional<SkipHint> skipHintAt(const QList<Chapter> &chapters, Micros position, Micros duration);

} // namespace brintle
