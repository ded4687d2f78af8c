// The application icon picker over real settings and the real "com.brintle/app_icon" channel the
// host opens: a tile pressed changes the program's icon (read back from the toolkit) and stores
// the choice, a host that refuses leaves both and says so, and what the tiles show for what is
// stored.
#include "screens/settings/app_icon_picker.h"

#include "engine/ui_engine.h"
#include "host/app_icon_channel.h"
#include "platform/json_preferences_store.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/fake_secure_key_store.h"
#include "support/popup_scene.h"
#include "support/stack_window.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QQmlComponent>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// The icon as a small picture, for comparing what is shown with what was sent.
QImage shrunk(const QImage &image)
{
    // QImage's equality also depends on size and format, so both sides of a comparison are brought
    // to 16 by 16 ARGB32 before they meet.
    return image.convertToFormat(QImage::Format_ARGB32).scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage assetImage(AppIcon icon)
{
    QFile file(icon.resourcePath());
    // An ASSERT cannot stand in a function that returns a value, so a file that does not open is
    // recorded here and the code runs on with no data, giving a null image.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << icon.asset().toStdString();
    return shrunk(QImage::fromData(file.readAll(), "PNG"));
}

QImage windowIcon()
{
    return shrunk(QGuiApplication::windowIcon().pixmap(256, 256).toImage());
}

// The members are declared in the order they depend on each other: the store writes into m_dir,
// the settings use the store, the changer points at the engine. Destruction runs the other way
// round, so none of them outlives what it uses.
class AppIconPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoro::waitFor(m_settings.init());
        // The changer sends through m_engine, so the host's end has to be opened on that same
        // engine. The refusal test later puts its own handler on this channel.
        openAppIconChannel(&m_engine);
        provideStates(*m_window.view().engine(),
                      {.settings = &m_settings, .navigator = &m_window.navigator(), .appIcon = &m_changer});
    }
    // The pictures' textures go with the next frame of the window, not with their items.
    void TearDown() override
    {
        // Ownership leaves the unique_ptr first, because deleteLater would otherwise be followed
        // by a second delete. The wait below runs the event loop that carries out the deletion.
        // The check covers a test that never made a picker.
        if (m_picker)
            m_picker.release()->deleteLater();
        QTest::qWait(50);
    }

    // The picker as the appearance page holds it, reading the provided channel.
    void show()
    {
        QQmlComponent component(m_window.view().engine());
        component.setData("import QtQuick\nimport Brintle\nAppIconPicker { width: 700; settings: SettingsState }\n",
                          QUrl());
        // The cast gives null both when the QML fails to load and when its root is no item; the
        // assertion below then prints the component's errors.
        m_picker.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(m_picker) << component.errorString().toStdString();
        // A component's new item has no visual parent and is not drawn or clickable until it gets
        // one. Ownership stays with m_picker.
        m_picker->setParentItem(m_window.page());
    }
    QQuickItem *tile(const QString &name) { return test::findItem(m_picker.get(), QStringLiteral("icon_") + name); }
    void press(const QString &name)
    {
        // This is a real mouse click at the tile's centre in scene coordinates, so the tile must
        // lie inside the window and receive mouse input.
        QQuickItem *item = tile(name);
        ASSERT_TRUE(item) << name.toStdString();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&m_window.view(), Qt::LeftButton, {}, centre.toPoint());
    }
    [[nodiscard]] QString stored() const { return m_settings.value(QStringLiteral("appIcon")).toString(); }
    // The tiles that show the selection: the accent border and the check.
    QStringList marked()
    {
        // A tile has to show both signs to be listed under its plain name. With the border alone,
        // signal gives "signal (half)", so comparing with the plain name fails and tells which
        // tile is inconsistent.
        QStringList out;
        for (const AppIcon icon : AppIcon::values()) {
            QQuickItem *shown = tile(icon.name());
            const QObject *pen = test::findItem(shown, QStringLiteral("face"))->property("border").value<QObject *>();
            const bool border = pen && pen->property("width").toInt() == 2;
            const bool check = test::findItem(shown, QStringLiteral("check"))->isVisible();
            if (border || check)
                out << icon.name() + (border && check ? QString() : QStringLiteral(" (half)"));
        }
        return out;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<JsonPreferencesStore> m_prefs =
        std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
    SettingsState m_settings{m_prefs, std::make_shared<test::FakeSecureKeyStore>()};
    UiEngine m_engine;
    AppIconChanger m_changer{&m_engine};
    test::StackWindow m_window;
    std::unique_ptr<QQuickItem> m_picker;
};

} // namespace

TEST_F(AppIconPickerTest, ATilePressedChangesTheProgramsIconAndStoresIt)
{
    show();
    EXPECT_EQ(marked(), QStringList{"crown"});
    struct Case {
        AppIcon icon;
        const char *notice;
    };
    // Crown is selected at the start, so it comes last; that way each press, the one on crown
    // included, is a real change.
    const Case cases[] = {
        {AppIcon::signal, "Signal icon set. Your launcher can take a few seconds to show it."},
        {AppIcon::screen, "Screen icon set. Your launcher can take a few seconds to show it."},
        {AppIcon::bold, "Bold B icon set. Your launcher can take a few seconds to show it."},
        {AppIcon::crown, "Crown icon set. Your launcher can take a few seconds to show it."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.icon.name().toStdString());
        press(c.icon.name());
        // The change is asynchronous. The notice is awaited and the rest is read without waiting,
        // so the stored name, window icon and tiles must be up to date once it shows. Each text
        // differs from the one before, so an old notice cannot end the wait early.
        ASSERT_TRUE(
            test::eventually([&] { return m_window.notice() == c.notice; }, [&] { return m_window.notice(); }, 5s));
        EXPECT_EQ(stored(), c.icon.name());
        EXPECT_EQ(windowIcon(), assetImage(c.icon));
        EXPECT_EQ(marked(), QStringList{c.icon.name()});
        EXPECT_EQ(tile(c.icon.name())->property("label").toString(), c.icon.label() + " icon, selected");
    }
    // The loop ended on crown, so signal must have lost the ", selected" part it had in the first
    // case.
    EXPECT_EQ(tile(QStringLiteral("signal"))->property("label").toString(), "Signal icon");
}

TEST_F(AppIconPickerTest, AHostThatRefusesLeavesTheIconAndTheChoiceAndSaysSo)
{
    show();
    // A choice other than the default is made first; otherwise "left as it was" could not be told
    // from "fallen back to crown".
    press(QStringLiteral("screen"));
    ASSERT_TRUE(test::eventually([&] { return stored() == "screen"; }, [&] { return stored(); }, 5s));
    const QImage before = windowIcon();

    // From here on the host answers false to each call on the channel, whatever the method or its
    // arguments.
    m_engine.channel(QString::fromLatin1(AppIconService::kChannel))
        ->setHandler([](const QString &, const QVariant &, const MethodChannel::Reply &reply) { reply(false); });
    press(QStringLiteral("bold"));
    ASSERT_TRUE(test::eventually([&] { return m_window.notice() == "The icon could not be changed on this device."; },
                                 [&] { return m_window.notice(); }, 5s));
    EXPECT_EQ(stored(), "screen");
    EXPECT_EQ(windowIcon(), before);
    EXPECT_EQ(marked(), QStringList{"screen"});
}

TEST_F(AppIconPickerTest, AChangerWithoutAHostAnswersFalseAndStoresNothing)
{
    // This changer is built without an engine, and the model is driven directly, with no picker on
    // the page.
    AppIconChanger alone;
    AppIconPickerModel model;
    model.setSettings(&m_settings);
    model.setChanger(&alone);
    EXPECT_FALSE(test::awaitTask(model.apply(AppIcon::signal, m_window.page())));
    // Nothing has been written in this test, so "crown" is the value the settings give by default.
    EXPECT_EQ(stored(), "crown");
    EXPECT_EQ(m_window.notice(), "The icon could not be changed on this device.");
}

TEST_F(AppIconPickerTest, AStoredNameOfNoIconShowsCrownAndOpeningStoresNothing)
{
    m_settings.set(QStringLiteral("appIcon"), QStringLiteral("none"));
    // The spy starts after the write above, so that change is not counted; whatever it records
    // comes from opening the picker.
    QSignalSpy changes(&m_settings, &SettingsState::changed);
    show();
    QTest::qWait(50);
    EXPECT_EQ(changes.count(), 0) << "this host cannot tell which icon it shows";
    // The fallback to crown concerns what is shown; the unknown name itself stays in the settings.
    EXPECT_EQ(stored(), "none");
    EXPECT_EQ(marked(), QStringList{"crown"});
    EXPECT_EQ(tile(QStringLiteral("crown"))->property("label").toString(), "Crown icon, selected");
}
