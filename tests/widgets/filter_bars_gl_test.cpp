// Draws the channel filter bar with filters in force, then its open sheet, on the test display
// over a real AppState with a test provider's library: on a dark and a light palette and in TV
// mode. With BRINTLE_SHOT_DIR set the frames are also saved there as PNG files.
#include "active_theme.h"
#include "controls/tv.h"
#include "support/await_task.h"
#include "support/gl_shots.h"
#include "support/ui_app_state.h"
#include "widgets/channel_filter_bar.h"
#include "widgets/filter_sheet_model.h"

#include <QDir>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

using namespace brintle;

namespace {

// Finds the first item of that name, depth first, whether or not it is visible, so callers that
// care about visibility check it themselves. A null root gives null, which lets lookups be
// chained.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// Fixture that shares one provider and one loaded state across the suite, while each test gets a
// fresh view. Whatever a test changes in the shared state has to be undone in TearDown.
class FilterBarsOnScreen : public ::testing::Test
{
protected:
    // The 400-channel library is loaded once for all the tests, with a minute allowed for it.
    static void SetUpTestSuite()
    {
        testprovider::ServerOptions options;
        options.catalog = {.live = 400, .movies = 20, .series = 5};
        s_provider = new test::InProcessProvider(options);
        s_ui = new test::UiAppState;
        test::awaitTask(s_ui->load(*s_provider), std::chrono::seconds(60));
    }
    // The state goes first, as it was loaded from the provider.
    static void TearDownTestSuite()
    {
        delete s_ui;
        delete s_provider;
    }

    void SetUp() override
    {
        ASSERT_GT(state().views().shown()->live->size(), 0u);
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->setTitle(QStringLiteral("Brintle filter bars test"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        // Has to be set before setSource, so that the root already has its state when its bindings
        // are first evaluated.
        m_view->setInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(&state())}});
        m_view->setSource(
            QUrl::fromLocalFile(QStringLiteral(BRINTLE_SOURCE_DIR "/tests/qml/widgets/FilterBarScene.qml")));
        ASSERT_NE(m_view->rootObject(), nullptr) << m_view->errors().value(0).toString().toStdString();
        // Tall enough for the whole sheet of a 400-channel library.
        m_view->resize(1280, 1000);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // The view goes first, so no item is left to react while the filter and the theme are put
    // back. Without the reset, the next test would start with this one's filter still in force.
    void TearDown() override
    {
        m_view.reset();
        state().setChannelFilter(ChannelFilter::empty());
        test::useTheme(UiLayout::marquee, false);
    }

    static AppState &state() { return s_ui->state(); }
    [[nodiscard]] QQuickItem *root() const { return m_view->rootObject(); }
    [[nodiscard]] QQuickItem *bar() const { return root()->property("bar").value<QQuickItem *>(); }
    [[nodiscard]] QQuickItem *barItem(const char *name) const { return bar()->property(name).value<QQuickItem *>(); }

    // The colour just inside the left end of an item's fill, clear of its text.
    static QRgb fillOf(const QImage &image, const QQuickItem *item)
    {
        // The item's rectangle is mapped to the scene because the frame is read in window
        // coordinates. Comparing the mapped with the own width gives the scale, so the inset grows
        // with the drawing: 9 units become 13.5 at a scale of 1.5. The item must have a width
        // above zero.
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const double scale = r.width() / item->width();
        return image.pixel(int(r.left() + 9 * scale), int(r.center().y()));
    }

    // The largest country and a word of one of its channels: "Filters · 2", the count at the
    // field's end, the clear button.
    void filterOn()
    {
        // A sheet model without any view is enough to set the country, since choose() acts on the
        // state it was given. The channels filtered next are then only those of that country.
        FilterSheetModel sheet;
        sheet.setAppState(&state());
        sheet.choose(static_cast<int>(FilterSection::country), 1);
        const MediaListPtr inCountry = state().views().filterChannels(state().views().shown()->live);
        ASSERT_FALSE(inCountry->empty());
        // Takes the second word of the first channel's name; value(1) gives an empty string rather
        // than failing when there is no second word.
        const QString word = inCountry->front()->name.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(1);
        // copyWith changes the text alone and keeps the country chosen above, so two filters are
        // in force.
        state().setChannelFilter(state().views().channelFilter().copyWith({.text = word}));
        const auto shown = int(state().views().filterChannels(state().views().shown()->live)->size());
        ASSERT_GT(shown, 0);
        // The scene is told the count here; shoot() later compares the text in the field with this
        // same property.
        root()->setProperty("count", shown);
    }

    // The whole scenario for one look: filter the channels, check the bar, open the sheet from its
    // chip, check the chips inside, and close it again.
    void shoot(UiLayout layout, bool tv, const QString &name)
    {
        test::useTheme(layout, tv);
        root()->setProperty("tv", tv);
        // A fatal assertion inside filterOn only leaves filterOn, so this wrapper is needed to
        // stop here as well.
        ASSERT_NO_FATAL_FAILURE(filterOn());
        const LayoutPalette &p = LayoutPalette::forLayout(layout);
        QQuickItem *chip = barItem("chip");
        ASSERT_TRUE(chip);
        QImage image = test::grabWhen(
            *m_view, [&](const QImage &shot) { return test::colourDistance(fillOf(shot, chip), p.accent.rgb()) < 40; });
        // Saved before the checks, so the picture is there to look at when one of them fails.
        test::saveShot(image, QStringLiteral("filter-bar-") + name);
        EXPECT_LT(test::colourDistance(fillOf(image, chip), p.accent.rgb()), 40) << "the chip is accent-filled";
        EXPECT_EQ(findItem(chip, QStringLiteral("chipText"))->property("text").toString(),
                  QStringLiteral("Filters · 2"));
        EXPECT_TRUE(barItem("clearButton")->isVisible());
        QQuickItem *count = findItem(barItem("field"), QStringLiteral("count"));
        ASSERT_TRUE(count);
        EXPECT_TRUE(count->isVisible());
        EXPECT_EQ(count->property("text").toString(), QString::number(root()->property("count").toInt()));

        // The task is kept, not awaited yet: it is the sheet's lifetime, and it is awaited only
        // after Escape has closed the sheet.
        QCoro::Task<> open = showChannelFilterSheet(chip, &state());
        QQuickItem *sheetBody = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (sheetBody = findItem(m_view->contentItem(), QStringLiteral("sheetBody"))) != nullptr; },
            5000));
        // Being found isn't enough, because this findItem also returns hidden items; the body must
        // be visible and laid out before colours are read from it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheetBody->isVisible() && sheetBody->height() > 0; }, 5000));
        image = test::grabSettled(*m_view);
        test::saveShot(image, QStringLiteral("filter-sheet-") + name);

        // The chosen country: the second chip of the country section, accent-filled.
        QQuickItem *chosen = findItem(sheetBody, QStringLiteral("chip1_1"));
        QQuickItem *other = findItem(sheetBody, QStringLiteral("chip1_2"));
        ASSERT_TRUE(chosen && other);
        EXPECT_LT(test::colourDistance(fillOf(image, chosen), p.accent.rgb()), 40) << "a chosen chip is accent-filled";
        EXPECT_GT(test::colourDistance(fillOf(image, other), p.accent.rgb()), 40) << "the others are not";
        // All five sections must exist, whatever the filter in force.
        for (const char *section : {"section0", "section1", "section2", "section3", "section4"})
            EXPECT_TRUE(findItem(sheetBody, QString::fromLatin1(section))) << section;
        EXPECT_TRUE(findItem(sheetBody, QStringLiteral("clearAll"))->isEnabled());

        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        // Waiting here makes sure the sheet has really ended before TearDown destroys the view
        // under it.
        test::awaitTask(std::move(open));
    }

    static inline test::InProcessProvider *s_provider = nullptr;
    static inline test::UiAppState *s_ui = nullptr;
    std::unique_ptr<QQuickView> m_view;
};

TEST_F(FilterBarsOnScreen, DarkPalette)
{
    shoot(UiLayout::marquee, false, QStringLiteral("dark"));
}

TEST_F(FilterBarsOnScreen, LightPalette)
{
    // Guards the point of this test: should the layout turn dark, it would only repeat the case
    // above.
    ASSERT_FALSE(LayoutPalette::forLayout(UiLayout::tonight).isDark());
    shoot(UiLayout::tonight, false, QStringLiteral("light"));
}

TEST_F(FilterBarsOnScreen, TvMode)
{
    // Uses the same layout as the dark case, so TV mode is the only difference between the two.
    shoot(UiLayout::marquee, true, QStringLiteral("tv"));
}

} // namespace
