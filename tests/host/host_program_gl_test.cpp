// Starts the real program on the test display, the way a user would.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(HostProgramTest, OpensItsWindowShowsTheLibraryAndExitsCleanlyWhenClosed)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString shot = home.filePath("brintle.png");

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
