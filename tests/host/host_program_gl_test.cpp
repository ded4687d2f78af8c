// Starts the real program on the test display, the way a user would.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A script drives the whole run: the test hands it a path for the picture and the build folder,
// then judges the run by its exit code and by what the saved picture shows.
TEST(HostProgramTest, OpensItsWindowShowsTheLibraryAndExitsCleanlyWhenClosed)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString shot = home.filePath("brintle.png");

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All four are set because an XDG variable inherited from the caller would win over HOME and
    // lead the program back to the user's real folders.
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(QStringLiteral(BRINTLE_SOURCE_DIR "/tools/brintle-screenshot"),
              {shot, QStringLiteral("--build"), QStringLiteral(BRINTLE_BINARY_DIR)});
    ASSERT_TRUE(run.waitForFinished(120000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << "the program must exit 0 when its window is closed";

    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << "no screenshot at " << shot.toStdString();
    EXPECT_GE(image.width(), 640);
    // Something was drawn: the product name in light text on the dark background.
    int light = 0;
    // Every second pixel of every second row is read, a quarter of the picture: 640 by 480 would
    // give 320 * 240 = 76800 samples. Each comparison adds 1 when the grey value, 0 to 255, is
    // above 200.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            light += qGray(image.pixel(x, y)) > 200;
    EXPECT_GT(light, 20);
}

TEST(HostProgramTest, MissingLibraryIsAClearErrorNotACrash)
{
    // A copy of the program with no library beside it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // QFile::copy does not create folders, so bin has to exist first.
    QDir().mkpath(dir.filePath("bin"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRINTLE_BINARY_DIR "/bin/brintle"), dir.filePath("bin/brintle")));
    QFile(dir.filePath("bin/brintle")).setPermissions(QFile::ExeOwner | QFile::ReadOwner);

    QProcess run;
    run.start(dir.filePath("bin/brintle"), {});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 3);
    EXPECT_TRUE(run.readAllStandardError().contains("application library was not found"));
}

TEST(HostProgramTest, StartPhasesAreWrittenInTheirOrderUpToTheFirstFrame)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("BRINTLE_START_PHASES", "1");
    run.setProcessEnvironment(env);
    run.setReadChannel(QProcess::StandardError);
    run.start(QStringLiteral(BRINTLE_BINARY_DIR "/bin/brintle"), {});
    ASSERT_TRUE(run.waitForStarted());

    // "phase ms" of every line the program wrote about its start, in the order written.
    QList<std::pair<QString, qint64>> phases;
    // A read can end in the middle of a line; the rest stays here until its newline arrives.
    QByteArray pending;
    while (phases.isEmpty() || phases.last().first != "first frame") {
        // The limit applies to each wait, not to the whole start. If the program ends or falls
        // silent the loop stops, and the order check below names the phase that is missing.
        if (!run.waitForReadyRead(60000))
            break;
        pending += run.readAllStandardError();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (!line.startsWith("brintle start: "))
                continue;
            // Skips the 15 characters of the prefix. Phase names contain spaces, so the last one
            // splits off the number: "main entered 12" gives "main entered" and 12.
            const QString rest = line.mid(15);
            const qsizetype space = rest.lastIndexOf(' ');
            phases.append({rest.left(space), rest.mid(space + 1).toLongLong()});
        }
    }
    run.kill();
    run.waitForFinished();

    QStringList names;
    for (const auto &[name, ms] : phases)
        names << name;
    const QStringList expected{"main entered",       "application built", "app library loaded",
                               "app entry returned", "root shown",        "first frame"};
    // Starting at -1 lets the first name sit at index 0. A missing name is also found at -1, which
    // is never greater than at, so one check covers absence and wrong order; other marks may stand
    // in between.
    qsizetype at = -1;
    for (const QString &name : expected) {
        const qsizetype found = names.indexOf(name);
        ASSERT_GT(found, at) << name.toStdString() << " missing or out of order in: " << names.join(", ").toStdString();
        at = found;
    }
    EXPECT_TRUE(names.contains("state ready")) << "App's own marks are written too";
    EXPECT_EQ(names.count("first frame"), 1);
    qint64 previous = 0;
    for (const auto &[name, ms] : phases) {
        EXPECT_GE(ms, previous) << name.toStdString() << ": time since the process began must not go back";
        previous = ms;
    }
}
