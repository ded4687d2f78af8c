#pragma once

#include <QString>

#include <utility>

namespace brintle {

// The breadcrumbs a run left behind when it ended inside a playback (or after logging
// errors), as shown with the crash notice.
class CrashReport
{
public:
    explicit CrashReport(QString text) : m_text(std::move(text)) {}

    [[nodiscard]] const QString &text() const { return m_text; }
    // The name of the last "step" line ("begin" for the first line of a playback), or "unknown".
    [[nodiscard]] QString lastStep() const;
    // True while the stream was still being opened when the run ended.
    [[nodiscard]] bool duringStartup() const;
    // The last lines of the text, without trailing white space.
    [[nodiscard]] QString tail() const;

    static constexpr int kTailLines = 14;

private:
    QString m_text;
};

} // namespace brintle
