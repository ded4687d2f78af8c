/*
 * Reads the name of the last step and the closing lines out of breadcrumb text. It depends on the
 * line format CrashGuard writes, a bracketed time followed by "step" and a name.
 */
#include "services/diagnostics/crash_report.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace brintle {

QString CrashReport::lastStep() const
{
    // "[20:15:03.120] step open x" captures "open"; lines with "log" after the time do not match.
    static const QRegularExpression stepLine(QStringLiteral("^\\[[^\\]]*\\] step (\\S+)"));
    QString step = QStringLiteral("unknown");
    for (QStringView line : QStringView(m_text).split(QLatin1Char('\n'))) {
        const auto match = stepLine.match(line);
        if (match.hasMatch())
            step = match.captured(1);
    }
    return step;
}

bool CrashReport::duringStartup() const
{
    const QString step = lastStep();
    // Any other step, and "unknown" as well, counts as past startup.
    return step == QLatin1String("begin") || step == QLatin1String("props") || step == QLatin1String("open")
        || step == QLatin1String("opened");
}

QString CrashReport::tail() const
{
    qsizetype end = m_text.size();
    while (end > 0 && m_text.at(end - 1).isSpace())
        --end;
    const QStringList lines = m_text.left(end).split(QLatin1Char('\n'));
    // With 20 lines the tail starts at index 6; with 5, the lower bound of 0 keeps them all.
    return lines.mid(std::max<qsizetype>(0, lines.size() - kTailLines)).join(QLatin1Char('\n'));
}

} // namespace brintle
