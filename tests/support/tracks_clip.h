/*
 * Writes a one-line subtitle file, then has ffmpeg join it with a generated picture and two tones
 * into one film, blocking until the tool ends or its limit passes.
 */
#pragma once

// A film made by ffmpeg with two audio tracks (the first titled "Director", in English, the
// second without title or language) and one subtitle track without either, at one frame a
// second of the test picture. Header-only.

#include "support/program_run.h"

#include <QDir>
#include <QFile>

#include <chrono>

namespace brintle::test {

// Writes `name` (Matroska) into `folder`; false when ffmpeg failed.
inline bool makeTracksClip(const QString &folder, const QString &name, int seconds, const QString &size = "64x36")
{
    using namespace std::chrono_literals;
    // For "clip.mkv" this is "clip.mkv.srt" in the same folder; it stays there beside the film.
    const QString srt = QDir(folder).filePath(name + QStringLiteral(".srt"));
    QFile subs(srt);
    if (!subs.open(QIODevice::WriteOnly))
        return false;
    // The single cue lasts ten hours, so the line shows wherever in a short film a test seeks to.
    subs.write("1\n00:00:00,000 --> 10:00:00,000\nBuilt-in line\n");
    // Closing writes out the buffered text before ffmpeg opens the file.
    subs.close();
    const QString length = QString::number(seconds);
    const auto run = runProgram(QStringLiteral("ffmpeg"),
                                {"-v",
                                 "error",
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 "testsrc=size=" + size + ":rate=1:duration=" + length,
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 "sine=frequency=440:duration=" + length,
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 "sine=frequency=880:duration=" + length,
                                 "-i",
                                 srt,
                                 "-map",
                                 "0",
                                 "-map",
                                 "1",
                                 "-map",
                                 "2",
                                 "-map",
                                 "3",
                                 "-c:v",
                                 "libx264",
                                 "-preset",
                                 "ultrafast",
                                 "-g",
                                 "10",
                                 "-c:a",
                                 "aac",
                                 "-b:a",
                                 "16k",
                                 "-ac",
                                 "1",
                                 "-c:s",
                                 "srt",
                                 "-metadata:s:a:0",
                                 "title=Director",
                                 "-metadata:s:a:0",
                                 "language=eng",
                                 "-metadata:s:a:1",
                                 "language=",
                                 "-metadata:s:s:0",
                                 "language=",
                                 QDir(folder).filePath(name)},
                                300s);
    return run.exitCode == 0;
}

} // namespace brintle::test
