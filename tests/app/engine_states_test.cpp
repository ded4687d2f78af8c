// What an engine's QML reads as the state singletons: the objects given to that engine and no
// other, and nothing (said in the log) when it was given none.
#include "engine_states.h"
#include "navigation/navigator.h"
#include "state/settings_state.h"
#include "support/message_log.h"
#include "support/ui_app_state.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

// Brintle's QML module registers itself from App, which nothing else here calls; without a
// reference the linker drops the library and the module is missing.
void qml_register_types_Brintle();

using namespace brintle;

namespace {

// What the engine's QML sees under each singleton's name.
struct Read {
    QObject *app = nullptr;
    QObject *settings = nullptr;
    QObject *playback = nullptr;
    QObject *navigator = nullptr;
};

Read readSingletons(QQmlEngine &engine)
{
    volatile auto keepApp = &qml_register_types_Brintle;
    (void)keepApp;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Brintle
        QtObject {
            property QtObject app: AppState
            property QtObject settings: SettingsState
            property QtObject playback: Playback
            property QtObject navigator: Navigator
        }
    )",
                      QUrl(QStringLiteral("qrc:/engine_states_test/Reader.qml")));
    EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    const std::unique_ptr<QObject> reader(component.create());
    if (!reader)
        return {};
    const auto object = [&](const char *name) { return reader->property(name).value<QObject *>(); };
    return {object("app"), object("settings"), object("playback"), object("navigator")};
}

// Two windows of one process, as a test makes them side by side.
class EngineStatesTest : public ::testing::Test
{
protected:
    test::UiAppState m_firstUi;
    SettingsState m_firstSettings{m_firstUi.prefsHandle(), m_firstUi.keysHandle()};
    Navigator m_firstNavigator{RouteEnv{}};
    test::UiAppState m_secondUi;
    SettingsState m_secondSettings{m_secondUi.prefsHandle(), m_secondUi.keysHandle()};
};

TEST_F(EngineStatesTest, EachEngineReadsWhatItWasGiven)
{
    QQmlEngine first;
    QQmlEngine second;
    provideStates(first, {.app = &m_firstUi.state(), .settings = &m_firstSettings, .navigator = &m_firstNavigator});
    provideStates(second, {.app = &m_secondUi.state(), .settings = &m_secondSettings});

    const Read one = readSingletons(first);
    EXPECT_EQ(one.app, &m_firstUi.state());
    EXPECT_EQ(one.settings, &m_firstSettings);
    EXPECT_EQ(one.navigator, &m_firstNavigator);
    const Read two = readSingletons(second);
    EXPECT_EQ(two.app, &m_secondUi.state());
    EXPECT_EQ(two.settings, &m_secondSettings);
    // Without a navigator of its own the engine gets one that routes nowhere, not the first's.
    EXPECT_NE(two.navigator, nullptr);
    EXPECT_NE(two.navigator, &m_firstNavigator);
    // The engines did not take the objects over.
    EXPECT_EQ(QQmlEngine::objectOwnership(&m_secondUi.state()), QQmlEngine::CppOwnership);
}

TEST_F(EngineStatesTest, AnEngineGivenNothingReadsNullAndSaysSo)
{
    QQmlEngine given;
    provideStates(given, {.app = &m_firstUi.state(), .settings = &m_firstSettings});
    EXPECT_EQ(readSingletons(given).app, &m_firstUi.state());

    const test::MessageLog log;
    QQmlEngine bare;
    const Read read = readSingletons(bare);
    EXPECT_EQ(read.app, nullptr) << "another engine's state";
    EXPECT_EQ(read.settings, nullptr);
    EXPECT_EQ(read.playback, nullptr);
    EXPECT_NE(read.navigator, nullptr) << "pages still build";
    const QStringList texts = log.texts();
    for (const char *name : {"AppState", "SettingsState", "Playback"})
        EXPECT_TRUE(texts.contains(QStringLiteral("%1 was read by a QML engine that was given none").arg(name)))
            << name << ": " << texts.join(u'\n').toStdString();
}

TEST_F(EngineStatesTest, StatesGoneBeforeTheReadAreNull)
{
    auto settings = std::make_unique<SettingsState>(m_firstUi.prefsHandle(), m_firstUi.keysHandle());
    QQmlEngine engine;
    provideStates(engine, {.app = &m_firstUi.state(), .settings = settings.get()});
    settings.reset();
    const test::MessageLog log;
    const Read read = readSingletons(engine);
    EXPECT_EQ(read.app, &m_firstUi.state());
    EXPECT_EQ(read.settings, nullptr) << "a dangling object";
    EXPECT_TRUE(log.texts().contains(QStringLiteral("SettingsState was read by a QML engine that was given none")));
}

} // namespace
