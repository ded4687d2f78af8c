// The "About" page as the settings screen builds it, over the real AppState with a test provider
// on 127.0.0.1: the version line, the update check with a checker of the test's own (one at a
// time, its three answers, the page gone before it ends), the first-run steps opened again, the
// playback log dialog before and after a playback, the diagnostics and what they never hold, and
// the web site's pages. The platform's package facts and the browser are the test's stand-ins.
#include "screens/settings/about_page.h"
#include "screens/settings/licenses_page.h"

#include "controls/toast.h"
#include "engine/plugins/package_info.h"
#include "engine/plugins/url_launcher.h"
#include "models/json_fields.h"
#include "models/ui_layout.h"
#include "services/diagnostics/crash_guard.h"
#include "support/eventually.h"
#include "support/popup_scene.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>

#include <QCoro/QCoroSignal>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

class FixedPackage final : public PackageInfo
{
public:
    [[nodiscard]] QString version() const override { return QStringLiteral("0.3.0"); }
    [[nodiscard]] QString buildNumber() const override { return QStringLiteral("17"); }
};

class RecordingBrowser final : public UrlLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened << url.toString();
        return true;
    }
    QStringList opened;
};

// Lets the test decide when a check ends and what it answers.
class CheckGate : public QObject
{
    Q_OBJECT
public:
    int started = 0;
    std::optional<UpdateInfo> answer;
    QString failure;
Q_SIGNALS:
    void release();
};

QCoro::Task<UpdateInfo> gatedCheck(QPointer<CheckGate> gate, QString running)
{
    Q_UNUSED(running)
    ++gate->started;
    co_await qCoro(gate.data(), &CheckGate::release);
    if (!gate)
        throw std::runtime_error("gone");
    if (!gate->failure.isEmpty())
        throw std::runtime_error(gate->failure.toStdString());
    co_return gate->answer.value_or(UpdateInfo{});
}

class AboutPageTest : public test::UiLibraryFixture
{
protected:
    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        ASSERT_TRUE(m_crumbs.isValid());
        CrashGuard::initIn(m_crumbs.path());
        m_window.emplace(states());
    }
    void TearDown() override
    {
        m_window.reset();
        CrashGuard::initIn(m_crumbs.filePath(QStringLiteral("gone")));
        UiLibraryFixture::TearDown();
    }

    // The page as the narrow settings screen pushes it, with the test's stand-ins.
    AboutModel *openPage(bool packageKnown = true)
    {
        EXPECT_TRUE(m_window->navigator().openSettingsSection(10, QStringLiteral("About"),
                                                              QStringLiteral("Version, updates, support")));
        QQuickItem *page = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                page = find(QStringLiteral("aboutPage"));
                return page != nullptr;
            },
            5000));
        auto *model = page ? page->property("model").value<AboutModel *>() : nullptr;
        if (model) {
            if (packageKnown)
                model->setPackageInfo(std::make_shared<FixedPackage>());
            model->setLauncher(m_browser);
            model->setChecker([gate = QPointer<CheckGate>(&m_gate)](QString running) {
                return gatedCheck(gate, std::move(running));
            });
        }
        return model;
    }
    QQuickItem *find(const QString &name) { return test::findItem(m_window->view().contentItem(), name); }
    QQuickItem *shown(const QString &name)
    {
        QQuickItem *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                found = find(name);
                return found && found->isVisible();
            },
            5000);
        return found;
    }
    void tap(const QString &row) { QMetaObject::invokeMethod(find(row), "tap"); }
    void clearNotice()
    {
        if (ToastHost *host = ToastHost::of(m_window->page()))
            host->hide();
    }
    [[nodiscard]] ::testing::AssertionResult noticeIs(const QString &text)
    {
        return test::eventually([&] { return m_window->notice() == text; }, [&] { return m_window->notice(); }, 5s);
    }

    QTemporaryDir m_crumbs;
    CheckGate m_gate;
    std::shared_ptr<RecordingBrowser> m_browser = std::make_shared<RecordingBrowser>();
    std::optional<test::StackWindow> m_window;
};

} // namespace

TEST_F(AboutPageTest, TheVersionLineWaitsForThePackageFactsAndSoDoTheirRows)
{
    AboutModel *page = openPage(false);
    ASSERT_TRUE(page);
    EXPECT_EQ(find(QStringLiteral("version"))->property("value").toString(), "…");
    EXPECT_FALSE(find(QStringLiteral("checkUpdates"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("copyDiagnostics"))->isEnabled());
    page->checkForUpdates(find(QStringLiteral("checkUpdates")));
    page->copyDiagnostics(find(QStringLiteral("copyDiagnostics")));
    QTest::qWait(100);
    EXPECT_EQ(m_gate.started, 0) << "no check without a version to compare";
    EXPECT_EQ(m_window->notice(), "");

    page->setPackageInfo(std::make_shared<FixedPackage>());
    EXPECT_EQ(find(QStringLiteral("version"))->property("value").toString(), "0.3.0v58 (build 17)");
    EXPECT_TRUE(find(QStringLiteral("checkUpdates"))->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("copyDiagnostics"))->isEnabled());
}

TEST_F(AboutPageTest, TwoQuickPressesStartOneCheckAndEachAnswerIsTold)
{
    struct Case {
        const char *name;
        std::optional<UpdateInfo> answer;
        QString failure;
        const char *notice; // none: the update dialog opens
    };
    const Case cases[] = {
        {"not newer",
         UpdateInfo{.version = QStringLiteral("0.3.0"), .isNewer = false},
         {},
         "You are up to date (0.3.0v58)"},
        {"a failure", std::nullopt, QStringLiteral("Exception: No releases have been published yet."),
         "Could not check: No releases have been published yet."},
        {"a failure of the update server", std::nullopt, QStringLiteral("The update server answered 503."),
         "Could not check: The update server answered 503."},
        {"newer",
         UpdateInfo{.version = QStringLiteral("0.4.0"), .isNewer = true, .notes = QStringLiteral("Faster")},
         {},
         nullptr},
    };
    AboutModel *page = openPage();
    ASSERT_TRUE(page);
    for (const Case &c : cases) {
        clearNotice();
        m_gate.started = 0;
        m_gate.answer = c.answer;
        m_gate.failure = c.failure;
        tap(QStringLiteral("checkUpdates"));
        tap(QStringLiteral("checkUpdates"));
        QTest::qWait(50);
        EXPECT_EQ(m_gate.started, 1) << c.name;
        EXPECT_TRUE(page->checking()) << c.name;
        EXPECT_FALSE(find(QStringLiteral("checkUpdates"))->isEnabled()) << c.name;
        EXPECT_EQ(find(QStringLiteral("checkUpdates"))->property("icon").toString(), "hourglass_top") << c.name;

        Q_EMIT m_gate.release();
        if (c.notice) {
            EXPECT_TRUE(noticeIs(QString::fromUtf8(c.notice))) << c.name;
            EXPECT_EQ(find(QStringLiteral("buttons")), nullptr) << c.name;
        } else {
            ASSERT_TRUE(shown(QStringLiteral("buttons"))) << c.name;
            EXPECT_TRUE(page->checking()) << c.name << ": while the dialog is open";
            // "Later" where this build updates itself, "Close" where it does not.
            QQuickItem *later = find(QStringLiteral("later"));
            if (!later || !later->isVisible())
                later = find(QStringLiteral("close"));
            ASSERT_TRUE(later && later->isVisible()) << c.name;
            QMetaObject::invokeMethod(later, "clicked");
        }
        ASSERT_TRUE(test::eventually([&] { return !page->checking(); }, [] { return std::string("checking"); }, 5s))
            << c.name;
        EXPECT_TRUE(find(QStringLiteral("checkUpdates"))->isEnabled()) << c.name;
    }
}

TEST_F(AboutPageTest, APageClosedDuringACheckShowsNothingAfterIt)
{
    AboutModel *page = openPage();
    ASSERT_TRUE(page);
    QPointer<AboutModel> watched(page);
    m_gate.answer = UpdateInfo{.version = QStringLiteral("0.4.0"), .isNewer = true};
    tap(QStringLiteral("checkUpdates"));
    ASSERT_EQ(m_gate.started, 1);
    ASSERT_TRUE(m_window->navigator().back());
    ASSERT_TRUE(test::eventually([&] { return watched.isNull(); }, [] { return std::string("the page"); }, 5s));

    Q_EMIT m_gate.release();
    QTest::qWait(300);
    EXPECT_EQ(find(QStringLiteral("buttons")), nullptr);
    EXPECT_EQ(m_window->notice(), "");

    // The same for a check that fails.
    page = openPage();
    ASSERT_TRUE(page);
    watched = page;
    m_gate.failure = QStringLiteral("No releases have been published yet.");
    tap(QStringLiteral("checkUpdates"));
    ASSERT_TRUE(m_window->navigator().back());
    ASSERT_TRUE(test::eventually([&] { return watched.isNull(); }, [] { return std::string("the page"); }, 5s));
    Q_EMIT m_gate.release();
    QTest::qWait(300);
    EXPECT_EQ(m_window->notice(), "");
}

TEST_F(AboutPageTest, SetupAgainOpensTheRevisitAndItsChoicesStay)
{
    load();
    m_settings.set(QStringLiteral("onboarded"), true);
    AboutModel *page = openPage();
    ASSERT_TRUE(page);
    const QString source = state().activeName();

    struct Case {
        const char *name;
        // Skip from the look step, or walk to the end and press Done.
        bool skip;
    };
    for (const Case c : {Case{"Done on the last step", false}, Case{"Skip setup", true}}) {
        tap(QStringLiteral("setupAgain"));
        QQuickItem *wizardPage = shown(QStringLiteral("setupAgainPage"));
        ASSERT_TRUE(wizardPage) << c.name;
        auto *wizard = wizardPage->property("onboarding").value<QObject *>();
        ASSERT_TRUE(wizard) << c.name;
        EXPECT_TRUE(wizard->property("revisit").toBool()) << c.name;

        // The look step: a layout picked there is written at once.
        QMetaObject::invokeMethod(wizard, "next");
        QMetaObject::invokeMethod(wizard, "next");
        ASSERT_EQ(wizard->property("step").toInt(), 2) << c.name;
        QQuickItem *picker = shown(QStringLiteral("layoutPicker"));
        ASSERT_TRUE(picker) << c.name;
        const UiLayout chosen = c.skip ? UiLayout::bento : UiLayout::wall;
        QMetaObject::invokeMethod(picker->property("model").value<QObject *>(), "pick", Q_ARG(int, chosen.index()));
        EXPECT_EQ(m_settings.layoutName(), chosen.name()) << c.name;

        if (c.skip) {
            QMetaObject::invokeMethod(wizard, "skip");
        } else {
            QMetaObject::invokeMethod(wizard, "next");
            QMetaObject::invokeMethod(wizard, "next");
            ASSERT_EQ(wizard->property("step").toInt(), 4) << c.name;
            EXPECT_EQ(wizard->property("nextText").toString(), "Done") << c.name;
            EXPECT_TRUE(wizard->property("points").toList().isEmpty()) << c.name << ": no provider points";
            QMetaObject::invokeMethod(wizard, "next");
        }
        ASSERT_TRUE(test::eventually([&] { return find(QStringLiteral("setupAgainPage")) == nullptr; },
                                     [] { return std::string("the wizard"); }, 5s))
            << c.name;
        EXPECT_TRUE(shown(QStringLiteral("aboutPage"))) << c.name << ": back on the About page";
        EXPECT_EQ(m_settings.layoutName(), chosen.name()) << c.name << ": the choice stays";
        EXPECT_EQ(state().activeName(), source) << c.name;
        EXPECT_EQ(state().sourceBook().sources().size(), 1u) << c.name;
        EXPECT_TRUE(m_settings.onboarded()) << c.name;
    }
}

TEST_F(AboutPageTest, ThePlaybackLogSaysWhenNothingWasPlayedAndShowsALogAsPlainText)
{
    AboutModel *page = openPage();
    ASSERT_TRUE(page);

    tap(QStringLiteral("playbackLog"));
    ASSERT_TRUE(shown(QStringLiteral("nothingPlayed")));
    EXPECT_EQ(find(QStringLiteral("nothingPlayed"))->property("text").toString(), "Nothing has been played yet.");
    EXPECT_FALSE(find(QStringLiteral("copy"))->isVisible()) << "only Close";
    ASSERT_TRUE(m_window->focusReaches([&] { return find(QStringLiteral("close")); }));
    QMetaObject::invokeMethod(find(QStringLiteral("close")), "clicked");
    ASSERT_TRUE(test::eventually([&] { return find(QStringLiteral("nothingPlayed")) == nullptr; },
                                 [] { return std::string("the dialog"); }, 5s));

    // A playback whose breadcrumbs carry markup from the provider.
    const QString title = QStringLiteral("<b>News</b> <img src=\"http://127.0.0.1:9/x.png\">");
    CrashGuard::begin(QStringLiteral("play ") + title);
    CrashGuard::mark(QStringLiteral("opened"));
    CrashGuard::end();
    const QString log = CrashGuard::lastLog();
    ASSERT_TRUE(log.contains(title));

    tap(QStringLiteral("playbackLog"));
    QQuickItem *text = shown(QStringLiteral("logText"));
    ASSERT_TRUE(text);
    QQuickItem *nothing = find(QStringLiteral("nothingPlayed"));
    EXPECT_FALSE(nothing && nothing->isVisible()) << "a log to show";
    EXPECT_EQ(text->property("text").toString(), log);
    EXPECT_EQ(text->property("length").toInt(), log.size()) << "every character shown, no markup read";
    EXPECT_EQ(text->property("font").value<QFont>().family(), "monospace");
    ASSERT_TRUE(m_window->focusReaches([&] { return find(QStringLiteral("close")); }));
    QQuickItem *copy = find(QStringLiteral("copy"));
    ASSERT_TRUE(copy && copy->isVisible());
    QGuiApplication::clipboard()->clear();
    QMetaObject::invokeMethod(copy, "clicked");
    EXPECT_TRUE(noticeIs(QStringLiteral("Copied")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), log);
}

TEST_F(AboutPageTest, DiagnosticsWithoutASourceCountNothingAndNeverHoldSecrets)
{
    const QString marvik = QStringLiteral("https://marvuser:marvpass@marvik.example:8443/home?token=marvtoken");
    m_settings.set(QStringLiteral("tmdbKey"), QStringLiteral("tmdb-secret-4242"));
    m_settings.set(QStringLiteral("osKey"), QStringLiteral("os-key-7771"));
    m_settings.set(QStringLiteral("osUser"), QStringLiteral("os-user-5150"));
    m_settings.set(QStringLiteral("osPass"), QStringLiteral("os-pass-9999"));
    m_settings.set(QStringLiteral("marvikUrl"), marvik);
    Json shaders = Json::object();
    shaders["shaderCustom"] = Json::array(
        {Json{{"id", "mine"}, {"name", "Mine"}, {"src", "//!HOOK MAIN\nshader-source-3141"}, {"desc", ""}}});
    m_settings.applyShaderMap(shaders);
    AboutModel *page = openPage();
    ASSERT_TRUE(page);

    QGuiApplication::clipboard()->clear();
    tap(QStringLiteral("copyDiagnostics"));
    EXPECT_TRUE(noticeIs(QStringLiteral("Diagnostics copied")));
    const QString text = QGuiApplication::clipboard()->text();
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 12) << text.toStdString();
    EXPECT_EQ(lines[0], "Brintle 0.3.0v58 (build 17)");
    EXPECT_EQ(lines[1], "Platform: Linux");
    EXPECT_EQ(lines[2], "Source: none");
    EXPECT_EQ(lines[3], "Library: 0 channels, 0 movies, 0 series");
    EXPECT_EQ(lines[4], "Layout: marquee, TV mode off, video output auto, live pictures on");
    EXPECT_EQ(lines[5], "Cast: available (experimental)");
    EXPECT_EQ(lines[6], "Countries found: 0");
    EXPECT_EQ(lines[7], "Live categories with no country: 0");
    EXPECT_EQ(lines[8], "Kids categories matched: 0");
    EXPECT_EQ(lines[9], "Guide: none");
    EXPECT_EQ(lines[10], "Performance:");
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Settings: {"))) << lines.last().toStdString();
    for (const char *secret : {"tmdb-secret-4242", "os-key-7771", "os-user-5150", "os-pass-9999", "marvuser",
                               "marvpass", "marvtoken", "shader-source-3141", "shaderCustom"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
    EXPECT_TRUE(text.contains(QStringLiteral("\"marvikUrl\":\"https://marvik.example:8443"))) << text.toStdString();
}

TEST_F(AboutPageTest, DiagnosticsOfALoadedLibraryNameItsSourceAndCounts)
{
    load();
    AboutModel *page = openPage();
    ASSERT_TRUE(page);
    const QStringList lines = page->diagnostics().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 12);
    EXPECT_EQ(lines[2], "Source: xtream (Xtream API)");
    EXPECT_EQ(lines[3], "Library: 40 channels, 60 movies, 12 series");
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(m_provider.pass()) || line.contains(m_provider.baseUrl())) << line.toStdString();
}

TEST_F(AboutPageTest, TheWebSiteRowsOpenItsPagesInTheBrowser)
{
    AboutModel *page = openPage();
    ASSERT_TRUE(page);
    tap(QStringLiteral("downloads"));
    tap(QStringLiteral("reportProblem"));
    EXPECT_EQ(m_browser->opened,
              QStringList({QStringLiteral("https://brintle.app/downloads/"), QStringLiteral("https://brintle.app")}));
}

TEST_F(AboutPageTest, TheLicencesPageListsEachLibraryUnderTheVersion)
{
    AboutModel *page = openPage();
    ASSERT_TRUE(page);
    tap(QStringLiteral("licenses"));
    ASSERT_TRUE(shown(QStringLiteral("licensesPage")));
    EXPECT_EQ(find(QStringLiteral("licensesVersion"))->property("text").toString(), "Brintle 0.3.0v58");
    QQuickItem *first = shown(QStringLiteral("licence0"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->property("title").toString(), "Qt");
    QMetaObject::invokeMethod(first, "tap");
    QQuickItem *text = shown(QStringLiteral("licenceText"));
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->property("text").toString().isEmpty());
    QMetaObject::invokeMethod(first, "tap");
    EXPECT_FALSE(find(QStringLiteral("licenceText"))->isVisible()) << "a second press closes it";
}

TEST(LicenceTexts, TheFirstMatchingPackageFolderGivesTheText)
{
    QTemporaryDir docs;
    ASSERT_TRUE(docs.isValid());
    const auto write = [&](const QString &folder, const QByteArray &text) {
        ASSERT_TRUE(QDir(docs.path()).mkpath(folder));
        QFile file(docs.filePath(folder + QStringLiteral("/copyright")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // Renamed packages ("t64") and versions in the name still match; a folder without the file
    // does not.
    write(QStringLiteral("libcurl4t64"), "curl licence");
    ASSERT_TRUE(QDir(docs.path()).mkpath(QStringLiteral("libsodium23")));
    write(QStringLiteral("libsqlite3-0"), "public domain \xc3\xa9");
    struct Case {
        const char *library;
        const char *text;
    };
    const Case cases[] = {
        {"libcurl", "curl licence"},
        {"libsodium", ""},
        {"SQLite", "public domain \u00e9"},
        {"zlib", ""},
    };
    for (const Case &c : cases) {
        const auto &all = linkedLibraries();
        const auto library = std::find_if(all.begin(), all.end(),
                                          [&](const LinkedLibrary &l) { return qstrcmp(l.name, c.library) == 0; });
        ASSERT_NE(library, all.end()) << c.library;
        EXPECT_EQ(licenceText(*library, docs.path()), QString::fromUtf8(c.text)) << c.library;
    }
}

#include "about_page_test.moc"
