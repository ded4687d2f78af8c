// The real program booting on the test display: on a D-Bus session of its own without a
// notification service or a keyring, under a German locale, and with a saved provider library
// whose refresh the test provider holds back. The screenshots can be kept with BRINTLE_SHOT_DIR.
#include "platform/json_preferences_store.h"
#include "platform/keychain_key_store.h"
#include "state/app_state.h"
#include "support/dbus_session.h"
#include "support/test_provider.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <iostream>

using namespace brintle;

namespace {

constexpr const char *kStepVariable = "BRINTLE_BOOT_PROGRAM_STEP";

struct Shot {
    int exitCode = -1;
    QString errors;
    QImage image;
};

// The program's data folder under an environment's XDG_DATA_HOME.
QString dataFolderOf(const QProcessEnvironment &env)
{
    return env.value("XDG_DATA_HOME") + "/Brintle/Brintle";
}

// `until` is a line the program writes before the shot is taken (a start-up mark).
Shot shoot(QProcessEnvironment env, const QString &name, const QString &until = {})
{
    // The test display, not a new one per shot.
    if (qEnvironmentVariableIsSet("DISPLAY"))
        env.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));
    env.insert("QT_LOGGING_RULES", "brintle.boot.info=true;brintle.perf.info=true");
    const QString keep = qEnvironmentVariable("BRINTLE_SHOT_DIR");
    QTemporaryDir scratch;
    const QString path = (keep.isEmpty() ? scratch.path() : keep) + "/" + name + ".png";
    QFile::remove(path);
    QProcess run;
    run.setProcessEnvironment(env);
    QStringList args{path, "--build", QStringLiteral(BRINTLE_BINARY_DIR)};
    if (!until.isEmpty())
        args << "--until" << until;
    run.start(QStringLiteral(BRINTLE_SOURCE_DIR "/tools/brintle-screenshot"), args);
    EXPECT_TRUE(run.waitForFinished(180000)) << name.toStdString();
    Shot shot;
    shot.exitCode = run.exitCode();
    shot.errors = QString::fromUtf8(run.readAllStandardError());
    shot.image = QImage(path);
    return shot;
}

// How many columns have a pixel in the top two rows far from the background in the middle.
int topLinePixels(const QImage &image)
{
    // The page's own colour just under the 2 px line; the home's content starts lower.
    const QRgb bg = image.pixel(image.width() / 2, 5);
    const auto far = [bg](QRgb p) {
        return std::abs(qRed(p) - qRed(bg)) + std::abs(qGreen(p) - qGreen(bg)) + std::abs(qBlue(p) - qBlue(bg)) > 60;
    };
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        count += far(image.pixel(x, 0)) || far(image.pixel(x, 1));
    return count;
}

void writePreferences(const QString &folder, const QByteArray &json)
{
    QDir().mkpath(folder);
    QFile file(folder + "/preferences.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
}

// Runs a step of this test program in a child on the session (a process keeps its first bus).
void runChild(const QProcessEnvironment &env, const QStringList &step)
{
    QProcess child;
    QProcessEnvironment childEnv = env;
    childEnv.insert(QString::fromLatin1(kStepVariable), step.join(QChar(0x1f)));
    childEnv.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(childEnv);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=BootProgramChild.Step"});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

} // namespace

// In a child: saves a player API source with its password in the keychain and waits for its
// saved library, as a first run would leave them.
TEST(BootProgramChild, Step)
{
    const QStringList step = qEnvironmentVariable(kStepVariable).split(QChar(0x1f));
    if (step.value(0) != "save-xtream")
        GTEST_SKIP() << "run by the tests below";
    const QString folder = step.value(1);
    auto prefs = std::make_shared<JsonPreferencesStore>(folder + "/preferences.json");
    auto keys = std::make_shared<KeychainKeyStore>();
    AppStateOptions options;
    options.loader.cacheFolder = folder;
    {
        AppState app(prefs, keys, options);
        QCoro::waitFor(app.init());
        QCoro::waitFor(
            app.addSource(Source{"Provider", SourceType::xtream, step.value(2), step.value(3), step.value(4)}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app.library().loading(); }, 60000));
        ASSERT_FALSE(app.library().loadError()) << app.library().loadError().value_or(QString()).toStdString();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !QDir(folder + "/library").entryList({"*.lib"}, QDir::Files).isEmpty(); }, 60000));
    }
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(prefs->flush());
}

TEST(BootProgramTest, TwoBootsOnABusWithoutServicesLeaveNoBreadcrumbs)
{
    test::PrivateDbusSession session;
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    const QProcessEnvironment env = session.environment();
    const QString folder = dataFolderOf(env);
    const QString breadcrumbs = folder + "/playback.session";

    const Shot fresh = shoot(env, "fresh");
    EXPECT_EQ(fresh.exitCode, 0) << fresh.errors.toStdString();
    EXPECT_TRUE(fresh.errors.contains("engine ready: true")) << fresh.errors.toStdString();
    EXPECT_FALSE(fresh.image.isNull());
    EXPECT_FALSE(QFile::exists(breadcrumbs)) << "a clean run leaves no breadcrumb file";

    // A saved playlist source without a password, made active.
    test::InProcessProvider provider;
    ASSERT_TRUE(provider.started());
    const QByteArray source = QByteArray(R"({\"name\":\"Free\",\"type\":\"m3u\",\"url\":\")")
        + provider.baseUrl().toUtf8() + R"(/iptv/countries/fr.m3u\",\"user\":\"\",\"pass\":\"\"})";
    QFile prefs(folder + "/preferences.json");
    QByteArray json = prefs.open(QIODevice::ReadOnly) ? prefs.readAll().trimmed() : QByteArray("{}");
    prefs.close();
    ASSERT_TRUE(json.endsWith('}'));
    json.chop(1);
    json += QByteArray(json.endsWith('{') ? "" : ",") + R"("sources":[")" + source + R"("],"active":"Free"})";
    writePreferences(folder, json);

    const Shot saved = shoot(env, "saved-source");
    EXPECT_EQ(saved.exitCode, 0) << saved.errors.toStdString();
    EXPECT_TRUE(saved.errors.contains("engine ready: true")) << saved.errors.toStdString();
    EXPECT_FALSE(QFile::exists(breadcrumbs)) << "no crash notice would follow";
    EXPECT_FALSE(saved.errors.contains("start-up failed"));
}

TEST(BootProgramTest, BootsUnderAGermanLocale)
{
    // The locale is built for the test, so the machine needs none installed.
    QTemporaryDir locales;
    ASSERT_TRUE(locales.isValid());
    QProcess localedef;
    localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", locales.filePath("de_DE.UTF-8")});
    ASSERT_TRUE(localedef.waitForFinished(120000));
    ASSERT_TRUE(QFileInfo::exists(locales.filePath("de_DE.UTF-8"))) << localedef.readAllStandardError().toStdString();

    test::PrivateDbusSession session;
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    QProcessEnvironment env = session.environment();
    env.insert("LOCPATH", locales.path());
    env.insert("LANG", "de_DE.UTF-8");
    env.remove("LC_ALL");
    env.remove("LC_NUMERIC");
    const Shot german = shoot(env, "german-locale");
    EXPECT_EQ(german.exitCode, 0) << german.errors.toStdString();
    EXPECT_TRUE(german.errors.contains("engine ready: true")) << german.errors.toStdString();
}

TEST(BootProgramTest, ASavedLibraryShowsTheShellAtOnceWithTheRefreshLineWhileItRefreshes)
{
    test::PrivateDbusSession session;
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    ASSERT_TRUE(session.startKeyring()) << session.error().toStdString();
    const QProcessEnvironment env = session.environment();
    const QString folder = dataFolderOf(env);
    QDir().mkpath(folder);
    test::InProcessProvider provider;
    ASSERT_TRUE(provider.started());
    runChild(env, {"save-xtream", folder, provider.baseUrl(), provider.user(), provider.pass()});

    // The refresh waits at the sign-in until the first shot's program goes, however long a loaded
    // machine takes to draw it.
    ASSERT_TRUE(test::setFault(provider.server(), "auth", "hold"));
    const Shot refreshing = shoot(env, "shell-refreshing", "mark: library on screen");
    EXPECT_EQ(refreshing.exitCode, 0) << refreshing.errors.toStdString();
    ASSERT_FALSE(refreshing.image.isNull());
    EXPECT_GT(topLinePixels(refreshing.image), refreshing.image.width() * 9 / 10)
        << "the 2 px line runs across the top";

    ASSERT_TRUE(test::setFault(provider.server(), "auth", "none"));
    const Shot refreshed = shoot(env, "shell-refreshed", "mark: library refreshed");
    EXPECT_EQ(refreshed.exitCode, 0) << refreshed.errors.toStdString();
    ASSERT_FALSE(refreshed.image.isNull());
    EXPECT_LT(topLinePixels(refreshed.image), refreshed.image.width() / 4) << "the line is gone after the refresh";
}

TEST(BootProgramTest, ACorruptPreferencesFileShowsTheStartupErrorScreen)
{
    test::PrivateDbusSession session;
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    const QProcessEnvironment env = session.environment();
    writePreferences(dataFolderOf(env), R"({"sources": ["password=hunter2 and then nothing)");
    const Shot broken = shoot(env, "startup-error");
    EXPECT_EQ(broken.exitCode, 0) << broken.errors.toStdString();
    EXPECT_TRUE(broken.errors.contains("start-up failed")) << broken.errors.toStdString();
    EXPECT_FALSE(broken.errors.contains("hunter2"));
    EXPECT_FALSE(broken.image.isNull());
}
