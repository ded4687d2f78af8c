/*
 * Drives the icon channel and the plugin registration through a real UiEngine. The icon tests open
 * the channel, send a call, wait for its reply and then read the application's window icon back as
 * one pixel. That icon belongs to the whole process and outlives each engine, so a test sets the
 * colour it relies on first. The plugin tests register into a fresh engine and look at the
 * resulting keys and objects.
 */
#include "host/app_icon_channel.h"
#include "host/plugin_registrant.h"

#include "engine/plugins/dns_sd.h"
#include "engine/plugins/local_notifications.h"
#include "engine/plugins/package_info.h"
#include "engine/plugins/preferences_store.h"
#include "engine/plugins/secure_key_store.h"
#include "engine/ui_engine.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

// Waits by running the event loop, so a reply that needs this thread's events can still arrive
// within the 5 seconds.
QVariant call(UiEngine &engine, const QString &method, const QVariant &argument)
{
    QFuture<QVariant> reply = engine.channel(QString::fromLatin1(kAppIconChannel))->invoke(method, argument);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply.isFinished(); }, 5000));
    return reply.result();
}

QByteArray pngOf(QColor color)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Samples the centre of the icon at the size pngOf() draws; the images are one solid colour, so a
// single pixel identifies them.
QRgb iconColour()
{
    return QGuiApplication::windowIcon().pixmap(32, 32).toImage().pixel(16, 16);
}

struct RefusedCall {
    const char *label;
    QString method;
    QVariant argument;
};

} // namespace

TEST(AppIconChannelTest, ValidPngBecomesTheWindowIcon)
{
    UiEngine engine;
    openAppIconChannel(&engine);

    const QVariant reply = call(engine, QStringLiteral("setDockIcon"), pngOf(Qt::red));
    ASSERT_EQ(reply.typeId(), QMetaType::Bool);
    EXPECT_TRUE(reply.toBool());
    EXPECT_EQ(iconColour(), QColor(Qt::red).rgb());

    // A second colour shows that a later call replaces an icon that is already set.
    EXPECT_TRUE(call(engine, QStringLiteral("setDockIcon"), pngOf(Qt::blue)).toBool());
    EXPECT_EQ(iconColour(), QColor(Qt::blue).rgb());
}

TEST(AppIconChannelTest, EverythingElseAnswersFalseAndKeepsTheIcon)
{
    UiEngine engine;
    openAppIconChannel(&engine);
    ASSERT_TRUE(call(engine, QStringLiteral("setDockIcon"), pngOf(Qt::green)).toBool());

    // Rows with a usable picture carry red, so one accepted by mistake would turn the green icon
    // red. The string row holds a valid PNG as base64 text, so only its type and encoding are
    // wrong.
    const RefusedCall cases[] = {
        {"empty bytes", QStringLiteral("setDockIcon"), QByteArray()},
        {"text bytes", QStringLiteral("setDockIcon"), QByteArray("not an image at all")},
        {"a string", QStringLiteral("setDockIcon"), QString::fromLatin1(pngOf(Qt::red).toBase64())},
        {"a number", QStringLiteral("setDockIcon"), 42},
        {"no argument", QStringLiteral("setDockIcon"), QVariant()},
        {"other letter case", QStringLiteral("setdockicon"), pngOf(Qt::red)},
        {"other method", QStringLiteral("setIcon"), pngOf(Qt::red)},
    };
    for (const RefusedCall &c : cases) {
        const QVariant reply = call(engine, c.method, c.argument);
        // An invalid QVariant also converts to false, so the type check tells a real refusal from
        // an empty reply.
        EXPECT_EQ(reply.typeId(), QMetaType::Bool) << c.label;
        EXPECT_FALSE(reply.toBool()) << c.label;
        EXPECT_EQ(iconColour(), QColor(Qt::green).rgb()) << c.label;
    }
}

TEST(PluginRegistrantTest, RegistersAvailableKindsInTheFixedOrder)
{
    UiEngine engine;
    const QStringList registered = registerGeneratedPlugins(engine.plugins());
    EXPECT_EQ(registered, engine.plugins().registrarKeys());
    // Relative order of the fixed table holds for whatever is available.
    const QStringList fixed = {"dns_sd",       "local_notifications", "secure_key_store",  "video_engine_libs",
                               "video_output", "package_info",        "preferences_store", "speech_recognition",
                               "sqlite",       "url_launcher",        "output_volume",     "wake_lock",
                               "web_view"};
    // indexOf() gives -1 for a key missing from the table, so starting at -1 makes an unknown key
    // fail too. Gaps are fine: 0 then 5 passes, while a repeated key fails because 5 is not
    // greater than 5.
    qsizetype last = -1;
    for (const QString &key : registered) {
        const qsizetype at = fixed.indexOf(key);
        ASSERT_GT(at, last) << key.toStdString();
        last = at;
    }
    // The loop above would accept an empty list, so these plugins are required by key or by type.
    EXPECT_TRUE(registered.contains("video_engine_libs"));
    EXPECT_TRUE(engine.plugins().find<PreferencesStore>());
    EXPECT_TRUE(engine.plugins().find<SecureKeyStore>());
    EXPECT_TRUE(engine.plugins().find<LocalNotifications>());
    EXPECT_TRUE(engine.plugins().find<DnsSd>());
}

TEST(PluginRegistrantTest, ThePackageReportsTheBuildNumberItWasConfiguredWith)
{
    UiEngine engine;
    registerGeneratedPlugins(engine.plugins());
    const std::shared_ptr<PackageInfo> package = engine.plugins().find<PackageInfo>();
    ASSERT_TRUE(package);
    // A developer build is configured without one.
    EXPECT_EQ(package->buildNumber(), QStringLiteral("0"));
}
