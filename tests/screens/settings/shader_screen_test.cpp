// The shader list behind the shader screen and the player's shader sheet: switches, the order a
// drag stores, deleting the user's own shaders and the add step's check.
#include "screens/settings/shader_screen.h"

#include "state/settings_state.h"
#include "support/ui_app_state.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

// A small shader that passes the add step: it has both the //!HOOK marker and a hook() function.
const QString kHook = QStringLiteral("//!HOOK MAIN\n//!BIND HOOKED\nvec4 hook() { return HOOKED_tex(HOOKED_pos); }");

// The model works on a real SettingsState, so the tests change the list through the model and
// check both its rows and what the settings stored. The settings are declared first and outlive
// the model that points to them.
class ShaderScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoro::waitFor(m_settings->init());
        m_model.setSettings(m_settings.get());
        qint64 *clock = &m_clock;
        // Each reading is one higher than the last, so ids made from the time are different and
        // known in advance.
        m_model.setClock([clock] { return ++*clock; });
    }

    // One field of every row as text, in list order; switches therefore read as "true" or "false".
    [[nodiscard]] QStringList column(const char *name) const
    {
        QStringList values;
        for (const QVariant &row : m_model.rows())
            values << row.toMap().value(QString::fromLatin1(name)).toString();
        return values;
    }
    // The ids of the shaders switched on, in the order the settings hand them out.
    [[nodiscard]] QStringList active() const
    {
        QStringList ids;
        for (const ShaderDef &shader : m_settings->activeShaders())
            ids << shader.id;
        return ids;
    }

    test::UiAppState m_ui;
    std::unique_ptr<SettingsState> m_settings = std::make_unique<SettingsState>(m_ui.prefsHandle(), m_ui.keysHandle());
    ShaderScreen m_model;
    qint64 m_clock = 1700000000000;
};

TEST_F(ShaderScreenTest, SwitchesFollowTheListOrder)
{
    EXPECT_EQ(column("id"), QStringList({"sharpen", "vibrance", "warm", "grain"}));
    for (const QString &desc : column("desc"))
        EXPECT_FALSE(desc.isEmpty()) << "built-ins carry their description";
    QSignalSpy switched(&m_model, &ShaderScreen::switched);
    m_model.toggle("grain");
    m_model.toggle("sharpen");
    // grain was switched on first but stands last in the list, so sharpen comes before it.
    EXPECT_EQ(active(), QStringList({"sharpen", "grain"})) << "list order, not the order of switching";
    EXPECT_EQ(column("on"), QStringList({"true", "false", "false", "true"}));
    m_model.toggle("sharpen");
    EXPECT_EQ(active(), QStringList({"grain"}));
    EXPECT_EQ(switched.count(), 3);
}

TEST_F(ShaderScreenTest, ADragStoresTheOrder)
{
    QSignalSpy changed(&m_model, &ShaderScreen::changed);
    // Takes the row at index 3, grain, and puts it at index 0; the other three slide down by one.
    m_model.move(3, 0);
    EXPECT_EQ(m_settings->shaderOrder(), QStringList({"grain", "sharpen", "vibrance", "warm"}));
    EXPECT_EQ(column("id"), QStringList({"grain", "sharpen", "vibrance", "warm"}));
    EXPECT_GE(changed.count(), 1) << "the list is rebuilt";
    // The second index is where the row ends up: sharpen leaves 1 and stands at 2, after vibrance.
    m_model.move(1, 2);
    EXPECT_EQ(column("id"), QStringList({"grain", "vibrance", "sharpen", "warm"}));
    // Four rows end at index 3, so 9 is no place to move to and the call is dropped whole, not cut
    // to the last row.
    m_model.move(0, 9);
    EXPECT_EQ(column("id"), QStringList({"grain", "vibrance", "sharpen", "warm"})) << "out of range: nothing";
}

TEST_F(ShaderScreenTest, ALiftedRowMovesWithTheArrowKeys)
{
    // Each step: a row lifted first (or none), the key on a row, with Ctrl or not; where the focus
    // goes (-1: the key keeps its usual meaning), the order after it and the lifted row.
    struct Step {
        const char *name;
        int liftFirst;
        int row;
        int key;
        bool ctrl;
        int focus;
        QStringList order;
        int lifted;
    };
    const QStringList start{"sharpen", "vibrance", "warm", "grain"};
    // The steps build on each other: each starts from the order and the lifted row the one before
    // left, so they cannot be reordered or run alone.
    const Step steps[] = {
        {"Down on a row not lifted moves the focus only", -1, 0, Qt::Key_Down, false, -1, start, -1},
        {"OK on a row not lifted is its switch", -1, 0, Qt::Key_Return, false, -1, start, -1},
        {"Up on the lifted first row stays put", 0, 0, Qt::Key_Up, false, 0, start, 0},
        {"Down moves the lifted row", -1, 0, Qt::Key_Down, false, 1, {"vibrance", "sharpen", "warm", "grain"}, 1},
        {"and again", -1, 1, Qt::Key_Down, false, 2, {"vibrance", "warm", "sharpen", "grain"}, 2},
        {"Left and Right keep their meaning",
         -1,
         2,
         Qt::Key_Left,
         false,
         -1,
         {"vibrance", "warm", "sharpen", "grain"},
         2},
        {"Back sets it down", -1, 2, Qt::Key_Escape, false, 2, {"vibrance", "warm", "sharpen", "grain"}, -1},
        {"Ctrl+Up moves any row", -1, 3, Qt::Key_Up, true, 2, {"vibrance", "warm", "grain", "sharpen"}, -1},
        {"Ctrl+Down on the last row stays put",
         -1,
         3,
         Qt::Key_Down,
         true,
         3,
         {"vibrance", "warm", "grain", "sharpen"},
         -1},
    };
    for (const Step &step : steps) {
        // -1 lifts nothing new but also sets nothing down; the row lifted in the third step stays
        // lifted until Back.
        if (step.liftFirst >= 0)
            m_model.lift(step.liftFirst);
        // The result is the row to focus next. A lifted row 0 moved Down gives 1, and Up on it
        // gives 0 again since it cannot go higher; -1 leaves the key to its usual handling.
        const int focus = m_model.moveKey(step.row, step.key, step.ctrl ? int(Qt::ControlModifier) : 0);
        EXPECT_EQ(focus, step.focus) << step.name;
        EXPECT_EQ(column("id"), step.order) << step.name;
        EXPECT_EQ(m_model.lifted(), step.lifted) << step.name;
    }
    EXPECT_EQ(m_settings->shaderOrder(), QStringList({"vibrance", "warm", "grain", "sharpen"}))
        << "the order is stored";
    // Lifting the lifted row again sets it down.
    m_model.lift(1);
    m_model.lift(1);
    EXPECT_EQ(m_model.lifted(), -1);
}

TEST_F(ShaderScreenTest, AddingChecksTheMarkersAndNamesBlankOnes)
{
    const QString notice = QStringLiteral("That does not look like an mpv hook shader (needs //!HOOK and hook()).");
    // This source has hook() but no //!HOOK marker, the next one the marker but no hook(); either
    // lack alone is refused.
    EXPECT_EQ(m_model.add("Mine", "vec4 hook() { return vec4(1.0); }"), notice);
    EXPECT_EQ(m_model.add("Mine", "//!HOOK MAIN\nvoid main() {}"), notice);
    EXPECT_TRUE(m_settings->customShaders().empty());

    EXPECT_EQ(m_model.add("   ", "\n  " + kHook + "  \n"), "");
    ASSERT_EQ(m_settings->customShaders().size(), 1U);
    const ShaderDef added = m_settings->customShaders().front();
    EXPECT_EQ(added.name, "Custom shader");
    // The first reading of the clock, 1700000000000 + 1, so the two refused shaders took none.
    EXPECT_EQ(added.id, "custom_1700000000001");
    EXPECT_EQ(added.src, kHook) << "trimmed";
    EXPECT_EQ(column("id").last(), added.id) << "listed last";
    EXPECT_EQ(column("on").last(), "false") << "switched off";
    EXPECT_EQ(column("builtIn").last(), "false");
    EXPECT_EQ(column("desc").last(), "");
}

TEST_F(ShaderScreenTest, DeletingAnEnabledCustomShaderSwitchesItOff)
{
    ASSERT_EQ(m_model.add("Mine", kHook), "");
    const QString id = m_settings->customShaders().front().id;
    m_model.toggle(id);
    m_model.toggle("warm");
    // The four built-ins fill 0 to 3, so the added shader is at 4; moved to the front, it also
    // comes first among the active ones.
    m_model.move(4, 0);
    EXPECT_EQ(active(), QStringList({id, "warm"}));
    m_model.remove("warm");
    EXPECT_EQ(active(), QStringList({id, "warm"})) << "built-ins are not deleted";
    m_model.remove(id);
    EXPECT_TRUE(m_settings->customShaders().empty());
    EXPECT_EQ(active(), QStringList({"warm"}));
    // Its id must leave the enabled list as well, not just the shaders, or a switch without a
    // shader would stay stored.
    EXPECT_FALSE(m_settings->enabledShaders().contains(id));
    EXPECT_EQ(column("id"), QStringList({"sharpen", "vibrance", "warm", "grain"}));
}

} // namespace
