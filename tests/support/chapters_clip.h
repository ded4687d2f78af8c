/*
 * Writes the chapters to a text file in ffmpeg's metadata format, then has ffmpeg encode the
 * generated video and take the chapters from that file. The text file stays in the folder next to
 * the clip.
 */
#pragma once

// An H.264 MP4 made by ffmpeg from a lavfi test source, with named chapters. Header-only.

#include "support/program_run.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <vector>

namespace brintle::test {

// One chapter, with its title in UTF-8 and its times in milliseconds from the start of the clip.
struct ClipChapter {
    const char *title;
    int startMs;
    int endMs;
};

// Writes `name` into `folder` from the lavfi `source` (such as "testsrc=size=64x36:rate=1:duration=60");
// false when ffmpeg failed.
inline bool makeChapteredClip(const QString &folder, const QString &name, const QString &source,
                              const std::vector<ClipChapter> &chapters)
{
    using namespace std::chrono_literals;
    QFile meta(QDir(folder).filePath(name + QStringLiteral(".chapters.txt")));
    if (!meta.open(QIODevice::WriteOnly))
        return false;
    // ffmpeg recognises the format by this line, so it has to come first.
    meta.write(";FFMETADATA1\n");
    // A time base of 1/1000 lets milliseconds be written unchanged: START=1500 is 1.5 s. The title
    // is filled in last, so a "%1" inside it is not taken for a placeholder.
    for (const ClipChapter &chapter : chapters)
        meta.write(QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\ntitle=%3\n")
                       .arg(chapter.startMs)
                       .arg(chapter.endMs)
                       .arg(QString::fromUtf8(chapter.title))
                       .toUtf8());
    // Flushes the buffered text to disk before ffmpeg opens the file.
    meta.close();
    // Inputs count from 0, so the 1 after both map options means the chapter file, not the video
    // source.
    const auto run = runProgram(QStringLiteral("ffmpeg"),
                                {"-v",
                                 "error",
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 source,
                                 "-i",
                                 meta.fileName(),
                                 "-map_metadata",
                                 "1",
                                 "-map_chapters",
                                 "1",
                                 "-c:v",
                                 "libx264",
                                 "-g",
                                 "10",
                                 "-preset",
                                 "ultrafast",
                                 "-movflags",
                                 "+faststart",
                                 QDir(folder).filePath(name)},
                                120s);
    return run.exitCode == 0;
}

} // namespace brintle::test
