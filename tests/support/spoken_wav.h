#pragma once

// Speech for the offline recogniser (header-only): espeak-ng says a text, ffmpeg makes it the
// feed's format (16 kHz mono 16-bit) with silence after; or silence alone.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace brintle::test {

[[nodiscard]] inline bool canSpeak()
{
    return !QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

// `text` said by `voice` into `out`, followed by `silenceS` seconds of silence; an empty text
// gives the silence alone. Empty when a program failed.
[[nodiscard]] inline QString speakWav(const QString &out, const QString &text, double silenceS = 0.5,
                                      const QString &voice = QStringLiteral("en-us"))
{
    const QString raw = out + QStringLiteral(".raw.wav");
    if (!text.isEmpty()
        && QProcess::execute(QStringLiteral("espeak-ng"),
                             {QStringLiteral("-v"), voice, QStringLiteral("-w"), raw, text})
            != 0)
        return {};
    QStringList args{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")};
    if (text.isEmpty())
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("anullsrc=r=16000:cl=mono") << QStringLiteral("-t") << QString::number(silenceS);
    else
        args << QStringLiteral("-i") << raw << QStringLiteral("-af") << QStringLiteral("apad=pad_dur=%1").arg(silenceS);
    args << QStringLiteral("-ar") << QStringLiteral("16000") << QStringLiteral("-ac") << QStringLiteral("1")
         << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le") << out;
    const bool made = QProcess::execute(QStringLiteral("ffmpeg"), args) == 0;
    QFile::remove(raw);
    return made ? out : QString();
}

} // namespace brintle::test
