// The dock icon choice, sent through the real "com.brintle/app_icon" channel the host opens.
#include "services/desktop/app_icon.h"

#include "engine/ui_engine.h"
#include "host/app_icon_channel.h"
#include "support/await_task.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include <set>

using namespace brintle;

namespace {

// Names the format, so a file that is not a PNG gives a null image even if its ending says so.
QImage assetImage(AppIcon icon)
{
    QFile file(icon.resourcePath());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << icon.asset().toStdString();
    return QImage::fromData(file.readAll(), "PNG");
}

// The icon as a small picture, for comparing what is shown with what was sent.
QImage shrunk(const QImage &image)
{
    // Both sides of a comparison go through the same format and size, because images that differ
    // in either are unequal to QImage whatever they show.
    return image.convertToFormat(QImage::Format_ARGB32).scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// What the desktop shows for every window of the program that sets no icon of its own.
QImage windowIconImage()
{
    return QGuiApplication::windowIcon().pixmap(256, 256).toImage();
}

// Puts a host in place that gives the same answer to every call. The answer is copied into the
// handler, which runs after this function has returned.
void replyWith(UiEngine &engine, const QVariant &answer)
{
    engine.channel(QString::fromLatin1(AppIconService::kChannel))
        ->setHandler([answer](const QString &, const QVariant &, const MethodChannel::Reply &reply) { reply(answer); });
}

} // namespace

TEST(AppIconTest, TheFourIconsInOrderWithTheirTexts)
{
    struct Row {
        AppIcon::Value value;
        const char *name;
        const char *label;
        const char *description;
    };
    const Row rows[] = {
        {AppIcon::crown, "crown", "Crown", "A crown with a play button cut out of it."},
        {AppIcon::bold, "bold", "Bold B", "A heavy B with a play button in its bowl."},
        {AppIcon::signal, "signal", "Signal", "A play button sending out waves."},
        {AppIcon::screen, "screen", "Screen", "A TV with a play button."},
    };
    // Stops the test if the numbers differ, since the loop uses one index for both lists.
    ASSERT_EQ(AppIcon::values().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const AppIcon icon = AppIcon::values()[i];
        EXPECT_EQ(icon, rows[i].value);
        EXPECT_EQ(icon.name(), rows[i].name);
        EXPECT_EQ(icon.label(), rows[i].label);
        EXPECT_EQ(icon.description(), rows[i].description);
        EXPECT_EQ(icon.asset(), QStringLiteral("assets/app_icons/%1.png").arg(rows[i].name));
    }
}

TEST(AppIconTest, FromKeyComparesNamesExactly)
{
    struct Case {
        const char *key;
        AppIcon::Value icon;
    };
    // Only an exact name finds its icon. A capital letter, a leading blank or an unknown name all
    // lead to crown.
    const Case cases[] = {
        {"crown", AppIcon::crown},  {"bold", AppIcon::bold}, {"signal", AppIcon::signal}, {"screen", AppIcon::screen},
        {"Signal", AppIcon::crown}, {"", AppIcon::crown},    {" bold", AppIcon::crown},   {"tv", AppIcon::crown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppIcon::fromKey(QString::fromLatin1(c.key)), c.icon) << '"' << c.key << '"';
}

TEST(AppIconTest, EveryIconIsASquarePictureOfItsOwn)
{
    std::set<QByteArray> seen;
    for (const AppIcon icon : AppIcon::values()) {
        const QImage image = assetImage(icon);
        ASSERT_FALSE(image.isNull()) << icon.asset().toStdString();
        EXPECT_EQ(image.width(), image.height());
        EXPECT_GE(image.width(), 128);
        const QImage small = shrunk(image);
        // The raw pixels, 16 x 16 x 4 = 1,024 bytes, serve as the key. Two icons that look the
        // same would fall together and leave the set smaller than the number of icons.
        seen.insert(QByteArray(reinterpret_cast<const char *>(small.constBits()), small.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), std::size_t(AppIcon::count));
}

TEST(AppIconServiceTest, ChoosingAnIconChangesTheWindowIcon)
{
    UiEngine engine;
    // Installs the host's side of the channel. It has to come before the first call, because a
    // call without a handler counts as a failure.
    openAppIconChannel(&engine);
    AppIconService service(&engine);

    // Each icon differs from the one before, so every round has to change the window icon to pass.
    // Ending on crown makes the later restore to bold a visible change too.
    for (const AppIcon icon : {AppIcon::signal, AppIcon::screen, AppIcon::crown}) {
        EXPECT_TRUE(test::awaitTask(service.set(icon))) << icon.name().toStdString();
        EXPECT_EQ(shrunk(windowIconImage()), shrunk(assetImage(icon))) << icon.name().toStdString();
    }
    test::awaitTask(service.restore(AppIcon::bold));
    EXPECT_EQ(shrunk(windowIconImage()), shrunk(assetImage(AppIcon::bold)));
    EXPECT_EQ(test::awaitTask(service.current()), std::nullopt);
}

TEST(AppIconServiceTest, AnyFailureAnswersFalseAndKeepsTheIcon)
{
    {
        // The window icon belongs to the application and not to the engine, so screen stays in
        // place after this block has destroyed its engine. The cases below then ask for signal,
        // and any change would show.
        UiEngine engine;
        openAppIconChannel(&engine);
        ASSERT_TRUE(test::awaitTask(AppIconService(&engine).set(AppIcon::screen)));
    }
    const QImage before = shrunk(windowIconImage());

    struct Case {
        const char *label;
        std::function<void(UiEngine &)> host;
    };
    // Only a boolean true counts as success. The text "true" and the number 1 matter here because
    // QVariant would convert both to true.
    const Case cases[] = {
        {"no handler on the channel", [](UiEngine &) {}},
        {"the host refuses", [](UiEngine &engine) { replyWith(engine, false); }},
        {"the host answers no value", [](UiEngine &engine) { replyWith(engine, QVariant()); }},
        {"the host answers a text", [](UiEngine &engine) { replyWith(engine, QStringLiteral("true")); }},
        {"the host answers a number", [](UiEngine &engine) { replyWith(engine, 1); }},
        {"the host drops the reply",
         [](UiEngine &engine) {
             // Returns without ever calling the reply. The waiting task must still come to an end,
             // with false.
             engine.channel(QString::fromLatin1(AppIconService::kChannel))
                 ->setHandler([](const QString &, const QVariant &, const MethodChannel::Reply &) {});
         }},
    };
    for (const Case &c : cases) {
        UiEngine engine;
        c.host(engine);
        AppIconService service(&engine);
        EXPECT_FALSE(test::awaitTask(service.set(AppIcon::signal))) << c.label;
        // restore gives no result to check, so the unchanged window icon is the only evidence that
        // it failed quietly.
        test::awaitTask(service.restore(AppIcon::signal));
        EXPECT_EQ(shrunk(windowIconImage()), before) << c.label;
    }
    // A service without an engine has no channel to call and must answer false as well.
    EXPECT_FALSE(test::awaitTask(AppIconService(nullptr).set(AppIcon::bold)));
}
