// Draws the voice search dialog opened from the channel filter bar's microphone on the test
// display, over a scripted voice input: listening with the prompt, then the heard words. With
// BRINTLE_SHOT_DIR set the frames are also saved there as PNG files.
#include "active_theme.h"
#include "support/await_task.h"
#include "support/gl_shots.h"
#include "support/popup_scene.h"
#include "support/scripted_voice_input.h"
#include "support/ui_app_state.h"
#include "widgets/voice_search.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

using namespace brintle;

TEST(VoiceSearchOnScreen, ListeningThenHeardWords)
{
    testprovider::ServerOptions options;
    options.catalog = {.live = 40, .movies = 10, .series = 5};
    test::InProcessProvider provider(options);
    test::UiAppState ui;
    test::awaitTask(ui.load(provider), std::chrono::seconds(60));
    // Shared between the test and the input made by the factory, so the test can speak through the
    // same script the dialog listens to.
    auto script = std::make_shared<test::Script>();
    const auto saved = makeVoiceInput;
    // Replaced before the click below, which is what leads the dialog to ask for its input.
    makeVoiceInput = [script] { return std::unique_ptr<VoiceInput>(std::make_unique<test::ScriptedInput>(script)); };

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // Set before setSource, which creates the root object, so that appState is there when its
    // bindings are first evaluated.
    view.setInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(&ui.state())}});
    view.setSource(QUrl::fromLocalFile(QStringLiteral(BRINTLE_SOURCE_DIR "/tests/qml/widgets/FilterBarScene.qml")));
    ASSERT_NE(view.rootObject(), nullptr) << view.errors().value(0).toString().toStdString();
    view.resize(1280, 720);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QQuickItem *microphone = test::findItem(view.rootObject(), QStringLiteral("voiceButton"));
    ASSERT_TRUE(microphone);
    // mouseClick takes window coordinates, so a point 20 units inside the button is mapped to the
    // scene first.
    QTest::mouseClick(&view, Qt::LeftButton, {}, microphone->mapToScene(QPointF(20, 20)).toPoint());
    // A result handler in the script shows that listening has begun; say has a receiver from here
    // on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return script->onResult != nullptr; }));
    const QRgb accent = ActiveTheme::instance()->accent().rgb();
    const QImage listening = test::grabSettled(view);
    test::saveShot(listening, QStringLiteral("voice_listening"));
    // Every second pixel in both directions is sampled, a quarter of the image, so more than 20
    // hits stand for roughly 80 accent-coloured pixels. The distance limit of 40 admits blended
    // edges.
    int accented = 0;
    for (int y = 0; y < listening.height(); y += 2)
        for (int x = 0; x < listening.width(); x += 2)
            accented += test::colourDistance(listening.pixel(x, y), accent) < 40 ? 1 : 0;
    EXPECT_GT(accented, 20) << "the accent microphone and the filled Done";

    // A result that is not final leaves the dialog open, so the heard words can be grabbed.
    script->say(QStringLiteral("Morning News"), false);
    const QImage heard = test::grabSettled(view);
    test::saveShot(heard, QStringLiteral("voice_heard"));
    EXPECT_NE(heard, listening) << "the heard words replace the prompt";

    // The final result closes the dialog and sends the words on to the channel filter, which the
    // test waits for instead of reading at once.
    script->say(QStringLiteral("Morning News"), true);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ui.state().views().channelFilter().text() == QStringLiteral("Morning News"); }));
    makeVoiceInput = saved;
}
