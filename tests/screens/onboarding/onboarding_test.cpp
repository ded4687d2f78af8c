// The onboarding wizard over real settings on a real preferences file: the steps, the texts
// each shows, the choice rows and what a pick writes.
#include "screens/onboarding/onboarding_screen.h"

#include "platform/json_preferences_store.h"
#include "state/settings_state.h"
#include "support/fake_secure_key_store.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

// Fixture that joins the wizard to settings kept in a preferences file in a temporary folder; only
// the secure key store is a fake. Tests step through the wizard or pick rows in its choice models,
// then check the outcome in the wizard's texts, in the settings or in the file's bytes.
class Onboarding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loading is asynchronous, so it is awaited before the wizard gets the settings; the
        // wizard would otherwise start on values not yet read.
        QCoro::waitFor(m_settings.init());
        m_wizard.setSettings(&m_settings);
    }
    // One test marks the device as a TV; this puts the flag back after each test.
    void TearDown() override { m_settings.setDeviceIsTv(false); }

    [[nodiscard]] QByteArray file()
    {
        // Flushing first brings pending writes to disk. A file that cannot be opened gives empty
        // bytes, so a test comparing two reads should first make sure there is content.
        EXPECT_TRUE(m_prefs->flush());
        QFile stored(m_dir.filePath(QStringLiteral("preferences.json")));
        return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
    }
    static QStringList titles(const QVariantList &points)
    {
        QStringList out;
        for (const QVariant &point : points)
            out << point.toMap().value(QStringLiteral("title")).toString();
        return out;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // wizard goes before the settings it points to, and the folder goes after the store that
    // writes in it.
    QTemporaryDir m_dir;
    std::shared_ptr<JsonPreferencesStore> m_prefs =
        std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
    SettingsState m_settings{m_prefs, std::make_shared<test::FakeSecureKeyStore>()};
    OnboardingModel m_wizard;
};

TEST_F(Onboarding, NextWalksTheFiveStepsThenFinishes)
{
    QSignalSpy finished(&m_wizard, &OnboardingModel::finished);
    const QStringList titles = {"Welcome", "Your screen", "Pick a look", "Playback", "Connect your provider"};
    // Each round checks a step before leaving it. Progress runs from 0.2 on step 0 to 1.0 on step
    // 4, and `finished` must not have been raised until the fifth `next`.
    for (int step = 0; step < 5; ++step) {
        EXPECT_EQ(m_wizard.step(), step);
        EXPECT_EQ(m_wizard.title(), titles[step]);
        EXPECT_EQ(m_wizard.stepText(), QStringLiteral("Step %1 of 5").arg(step + 1));
        EXPECT_DOUBLE_EQ(m_wizard.progress(), (step + 1) / 5.0);
        EXPECT_EQ(m_wizard.hasBack(), step > 0);
        EXPECT_EQ(m_wizard.nextText(), step < 4 ? QStringLiteral("Next") : QStringLiteral("Connect my provider"));
        EXPECT_EQ(finished.count(), 0);
        m_wizard.next();
    }
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(m_wizard.step(), 4) << "finishing is the owner's move";
    // Two steps back from 4 give 2, which shows that the wizard can still be used after it has
    // finished.
    m_wizard.back();
    m_wizard.back();
    EXPECT_EQ(m_wizard.step(), 2);
}

TEST_F(Onboarding, WelcomeAndProviderStepsExplainTheirPoints)
{
    EXPECT_EQ(titles(m_wizard.points()),
              QStringList({"Bring your own provider", "Set it up your way", "Change anything later"}));
    // Four moves lead from step 0 to step 4, the last one.
    for (int i = 0; i < 4; ++i)
        m_wizard.next();
    EXPECT_EQ(m_wizard.intro(), QStringLiteral("Last step: add your provider. Have one of these ready:"));
    EXPECT_EQ(titles(m_wizard.points()),
              QStringList({"Xtream login", "M3U link", "No typing on a TV", "No provider yet?"}));

    // The wizard stays on its last step; only the mode changes, and with it the intro, the points
    // and the button's text.
    m_wizard.setRevisit(true);
    EXPECT_EQ(m_wizard.intro(), QStringLiteral("You are all set. Your provider and everything else stay as they are."));
    EXPECT_TRUE(m_wizard.points().isEmpty()) << "one sentence and nothing more";
    EXPECT_EQ(m_wizard.nextText(), QStringLiteral("Done"));
}

TEST_F(Onboarding, SkipOnTheFirstStepWritesNothing)
{
    // A value is stored beforehand so that the file has content; comparing two empty reads would
    // prove nothing.
    m_settings.set(QStringLiteral("posterSize"), 1.2);
    const QByteArray before = file();
    ASSERT_TRUE(before.contains("posterSize"));
    QSignalSpy finished(&m_wizard, &OnboardingModel::finished);
    m_wizard.skip();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(file(), before);
}

TEST_F(Onboarding, ChoosingTvShowsTheTvRowAndWidensTheFrame)
{
    m_wizard.next();
    EXPECT_EQ(m_wizard.intro(), QStringLiteral("This device looks like a phone, tablet or computer."));
    EXPECT_FALSE(m_wizard.tv()) << "no TV-width row";
    EXPECT_EQ(m_wizard.frameWidth(), 760);
    QSignalSpy tvChanged(&m_wizard, &OnboardingModel::settingsValuesChanged);
    m_wizard.tvModes()->pick(1);
    // At least one signal, as a single pick may announce more than one change.
    EXPECT_GE(tvChanged.count(), 1) << "at once";
    EXPECT_EQ(m_settings.tvMode(), QStringLiteral("on"));
    EXPECT_TRUE(m_wizard.tv());
    EXPECT_EQ(m_wizard.frameWidth(), 960);
    EXPECT_EQ(m_wizard.tvModes()->selectedRow(), 1);

    m_wizard.tvModes()->pick(0);
    EXPECT_FALSE(m_wizard.tv()) << "Automatic on a computer";
    // Row 0 is already chosen at this point. Going by way of row 2, "off", makes the return to
    // Automatic a real change, after which the device's flag decides.
    m_settings.setDeviceIsTv(true);
    m_wizard.tvModes()->pick(2);
    m_wizard.tvModes()->pick(0);
    EXPECT_TRUE(m_wizard.tv()) << "Automatic on a TV";
    EXPECT_EQ(m_wizard.intro(), QStringLiteral("This device looks like a TV."));
}

TEST_F(Onboarding, EachPickIsWrittenAndOnlyAnExactValueIsSelected)
{
    // The row to pick must differ from the default row, since the default is expected to lose its
    // selection. `stored` is the value that the settings hold after the pick.
    struct Case {
        OnboardingChoices *choices;
        int defaultRow;
        int row;
        QVariant stored;
    };
    const Case cases[] = {
        {m_wizard.tvModes(), 0, 2, QStringLiteral("off")},
        {m_wizard.textSizes(), 1, 3, 1.3},
        {m_wizard.tvWidths(), 1, 0, 1120},
        {m_wizard.audioLanguages(), 0, 3, QStringLiteral("fr,fre,fra")},
    };
    for (const Case &c : cases) {
        // Attached before the pick, so the signals the model sends while its selection changes are
        // checked too; a broken model rule aborts the run.
        QAbstractItemModelTester tester(c.choices, QAbstractItemModelTester::FailureReportingMode::Fatal);
        const std::string key = c.choices->key().toStdString();
        EXPECT_EQ(c.choices->selectedRow(), c.defaultRow) << key;
        c.choices->pick(c.row);
        EXPECT_EQ(m_settings.value(c.choices->key()), c.stored) << key;
        EXPECT_EQ(c.choices->selectedRow(), c.row) << key;
        EXPECT_TRUE(c.choices->data(c.choices->index(c.row), OnboardingChoices::SelectedRole).toBool()) << key;
        EXPECT_FALSE(c.choices->data(c.choices->index(c.defaultRow), OnboardingChoices::SelectedRole).toBool()) << key;
    }
    // Looks for the value written by the last case in the file itself, not just in the settings'
    // memory.
    EXPECT_TRUE(file().contains("\"fr,fre,fra\"")) << "written at once";

    // The selected row comes from an exact match and not from the nearest option: 1.07 fits no row
    // and gives -1, while 1.15 is row 2.
    m_settings.set(QStringLiteral("uiScale"), 1.07);
    EXPECT_EQ(m_wizard.textSizes()->selectedRow(), -1) << "between two options: none";
    m_settings.set(QStringLiteral("uiScale"), 1.15);
    EXPECT_EQ(m_wizard.textSizes()->selectedRow(), 2);

    // Subtitles are on by default, so switching them off is a change that the settings must show.
    EXPECT_TRUE(m_wizard.subsOn());
    m_wizard.setSubsOn(false);
    EXPECT_FALSE(m_settings.subsOn());
}

} // namespace
