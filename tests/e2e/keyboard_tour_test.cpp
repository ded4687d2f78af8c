// The real program on a desktop of its own (Xvfb with a window manager), on a fresh data folder,
// driven by keys alone through a first run: onboarding, the test provider's account typed into
// setup, a live channel played and stepped, the guide and a programme, a film page and its
// player, a search, and the window's close. Once as at a desktop keyboard, once in TV mode with
// the arrows, Select (Return) and Back of a remote. What happened is read from the program's own
// preferences file, its focus trace (BRINTLE_FOCUS_TRACE) and pictures of its window. Every step
// saves its picture under BRINTLE_SHOT_DIR (else the build folder's e2e-shots); a step that fails
// names itself and its picture.
#include "support/dbus_session.h"
#include "support/desktop_session.h"
#include "support/program_run.h"
#include "support/test_provider.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

using namespace brintle;

namespace {

constexpr const char *kFocusPrefix = "brintle focus: ";
// Generous: the sanitizer build on a loaded two-core machine.
constexpr int kSettle = 30000;
constexpr int kLoad = 90000;
// A page slides in and out in 400 ms, and a navigation within 700 ms of the last one is dropped
// as a bounce.
constexpr int kPageSlide = 1000;

// What went wrong in a step; none when it passed.
using Outcome = std::optional<QString>;

QString shotFolder()
{
    const QString kept = qEnvironmentVariable("BRINTLE_SHOT_DIR");
    return kept.isEmpty() ? QStringLiteral(BRINTLE_BINARY_DIR "/e2e-shots") : kept;
}

// Moving video where the stage is: the clip's bars are pure, saturated colours that no page
// draws over so wide an area, in many shades.
bool videoIn(const QImage &image, const QRect &stage)
{
    if (image.isNull())
        return false;
    int vivid = 0;
    int samples = 0;
    QSet<QRgb> colours;
    const QRect area = stage & image.rect();
    for (int y = area.top(); y < area.bottom(); y += 6) {
        for (int x = area.left(); x < area.right(); x += 6) {
            const QRgb p = image.pixel(x, y);
            const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
            const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
            vivid += high - low > 150;
            colours.insert(p & 0xF0F0F0);
            ++samples;
        }
    }
    return samples > 0 && vivid * 4 > samples && colours.size() >= 6;
}

class KeyboardTour : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_session = new test::PrivateDbusSession;
        ASSERT_TRUE(s_session->start()) << s_session->error().toStdString();
        // The account's password goes to the system's key store.
        ASSERT_TRUE(s_session->startKeyring()) << s_session->error().toStdString();
        s_provider = new test::TestProviderProcess;
        ASSERT_TRUE(s_provider->start()) << s_provider->error().toStdString();
    }

    static void TearDownTestSuite()
    {
        delete s_provider;
        s_provider = nullptr;
        delete s_session;
        s_session = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_desktop.start()) << m_desktop.error().toStdString();
        QDir().mkpath(shotFolder());
    }

    [[nodiscard]] QString preferencesFile() const
    {
        return m_home.filePath(QStringLiteral("data/Brintle/Brintle/preferences.json"));
    }

    [[nodiscard]] QJsonObject preferences() const
    {
        QFile file(preferencesFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Starts the program on a fresh data folder holding `settings`.
    bool launch(const QJsonObject &settings)
    {
        QDir().mkpath(QFileInfo(preferencesFile()).path());
        QFile file(preferencesFile());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QJsonDocument(settings).toJson());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        QProcessEnvironment env = s_session->environment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("BRINTLE_FOCUS_TRACE"), QStringLiteral("1"));
        return m_desktop.launch(test::builtProgram(QStringLiteral("brintle")), env, QStringLiteral("Brintle"));
    }

    // The focused control as the program last wrote it.
    [[nodiscard]] QString focus()
    {
        const QStringList &lines = m_desktop.log();
        for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
            if (it->startsWith(QLatin1String(kFocusPrefix)))
                return it->mid(qsizetype(qstrlen(kFocusPrefix)));
        }
        return {};
    }

    // How many times the focus moved so far; a move between two items that read the same counts.
    [[nodiscard]] qsizetype focusMoves()
    {
        const QStringList &lines = m_desktop.log();
        return std::ranges::count_if(lines,
                                     [](const QString &line) { return line.startsWith(QLatin1String(kFocusPrefix)); });
    }

    // Waits until `holds` is true; what it last saw is in the failure text of the caller.
    static bool waitUntil(const std::function<bool()> &holds, int timeoutMs = kSettle)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!holds()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(100);
        }
        return true;
    }

    // Presses keys, then waits until the focus trace shows a focused control whose path and label
    // contain every part of `wanted`.
    Outcome keysTo(const QStringList &keys, const QStringList &wanted, int timeoutMs = kSettle)
    {
        if (!keys.isEmpty() && !m_desktop.keys(keys))
            return QStringLiteral("xdotool could not press ") + keys.join(QLatin1Char(' '));
        const auto matches = [&] {
            const QString now = focus();
            return std::ranges::all_of(wanted, [&](const QString &part) { return now.contains(part); });
        };
        if (waitUntil(matches, timeoutMs))
            return std::nullopt;
        return QStringLiteral("after %1 the focus is on \"%2\", not on %3")
            .arg(keys.isEmpty() ? QStringLiteral("waiting") : keys.join(QLatin1Char(' ')), focus(),
                 wanted.join(QStringLiteral(" + ")));
    }

    // Presses `key` until the focus shows every part of `wanted`, at most `presses` times; each
    // press must move the focus.
    Outcome pressUntil(const QString &key, const QStringList &wanted, int presses)
    {
        const auto matches = [&] {
            const QString now = focus();
            return std::ranges::all_of(wanted, [&](const QString &part) { return now.contains(part); });
        };
        for (int i = 0; i < presses && !matches(); ++i) {
            const QString before = focus();
            const qsizetype moves = focusMoves();
            if (!m_desktop.keys({key}))
                return QStringLiteral("xdotool could not press ") + key;
            if (!waitUntil([&] { return focusMoves() > moves; }, kSettle / 3))
                return QStringLiteral("%1 did not move the focus from \"%2\"").arg(key, before);
        }
        if (matches())
            return std::nullopt;
        return QStringLiteral("%1 pressed %2 times left the focus on \"%3\", not on %4")
            .arg(key)
            .arg(presses)
            .arg(focus(), wanted.join(QStringLiteral(" + ")));
    }

    // Over to the navigation rail and along it to the entry of `tab` (its rail entry is named after
    // the tab's number), then Select, and the tab is shown and remembered.
    Outcome openTab(int tab)
    {
        if (auto failed = pressUntil(QStringLiteral("Left"), {QStringLiteral("/rail/rail")}, 5))
            return failed;
        const QString now = focus();
        const qsizetype at = now.indexOf(QLatin1String("/rail/rail")) + 10;
        const int current = now.mid(at, now.indexOf(QLatin1Char(' '), at) - at).toInt();
        // The companion page (8) and Settings (6) come after the first six tabs.
        const bool up = current == 6 || current == 8 || current > tab;
        const QString entry = QStringLiteral("rail%1 [").arg(tab);
        if (auto failed = pressUntil(up ? QStringLiteral("Up") : QStringLiteral("Down"), {entry}, 8))
            return failed;
        if (auto failed = keysTo({QStringLiteral("Return")}, {QStringLiteral("/slot%1").arg(tab)}))
            return failed;
        return preferencesShow(QStringLiteral("tab %1 remembered").arg(tab), [tab](const QJsonObject &prefs) {
            return prefs.value(QStringLiteral("lastTab")).toInt(-1) == tab;
        });
    }

    // Back to the page underneath; the full-screen player hides its shown controls with the
    // first press. The focus is back on the control that opened the page at once, but the
    // page slides in for a moment more, and an arrow pressed meanwhile finds nothing where it
    // will stand.
    Outcome backTo(const QStringList &wanted)
    {
        Outcome failed;
        for (int press = 0; press < 2; ++press) {
            failed = keysTo({m_back}, wanted, kSettle / 3);
            if (!failed) {
                QThread::msleep(kPageSlide);
                return std::nullopt;
            }
        }
        return failed;
    }

    Outcome typeText(const QString &text)
    {
        if (!m_desktop.type(text))
            return QStringLiteral("xdotool could not type");
        return std::nullopt;
    }

    // Waits until the preferences file says what `holds` asks for.
    Outcome preferencesShow(const QString &what, const std::function<bool(const QJsonObject &)> &holds,
                            int timeoutMs = kSettle)
    {
        if (waitUntil([&] { return holds(preferences()); }, timeoutMs))
            return std::nullopt;
        return QStringLiteral("the preferences never showed %1: %2")
            .arg(what, QString::fromUtf8(QJsonDocument(preferences()).toJson(QJsonDocument::Compact)));
    }

    // Waits until the window shows more than its background: a loaded machine draws late.
    Outcome windowDrawn()
    {
        const bool drawn = waitUntil([&] {
            const QImage image = m_desktop.shot();
            if (image.isNull())
                return false;
            const QRgb first = image.pixel(0, 0);
            for (int y = 0; y < image.height(); y += 4) {
                for (int x = 0; x < image.width(); x += 4) {
                    if (image.pixel(x, y) != first)
                        return true;
                }
            }
            return false;
        });
        if (drawn)
            return std::nullopt;
        return QStringLiteral("the window stays empty");
    }

    // Waits until the stage shows the clip: `stage` in parts of the window's size.
    Outcome videoShows(const QRectF &stage)
    {
        const bool shown = waitUntil([&] {
            const QImage image = m_desktop.shot();
            const QRect area(int(stage.x() * image.width()), int(stage.y() * image.height()),
                             int(stage.width() * image.width()), int(stage.height() * image.height()));
            return videoIn(image, area);
        });
        if (shown)
            return std::nullopt;
        return QStringLiteral("no video frame where the stage is");
    }

    // Runs one step of the tour: its picture is saved whatever happens; a failure names the step,
    // what went wrong and the picture, and ends the tour.
    bool step(const QString &name, const std::function<Outcome()> &body)
    {
        ++m_step;
        QElapsedTimer clock;
        clock.start();
        const Outcome failure = body();
        // The focus frame fades in over 120 ms and the next frame may still be on its way.
        QThread::msleep(300);
        const QString shot =
            QStringLiteral("%1/%2-%3-%4.png").arg(shotFolder(), m_tour).arg(m_step, 2, 10, QLatin1Char('0')).arg(name);
        const QImage image = m_desktop.shot();
        const bool saved = !image.isNull() && image.save(shot);
        std::cout << "[ step     ] " << m_tour.toStdString() << " " << name.toStdString() << " (" << clock.elapsed()
                  << " ms), focus on " << focus().toStdString() << "\n"
                  << std::flush;
        if (!failure)
            return true;
        // The program's own lines, without what the sound and video libraries print.
        QStringList log;
        for (const QString &line : m_desktop.log()) {
            if (line.startsWith(QLatin1String("brintle")))
                log.append(line);
        }
        ADD_FAILURE() << "step \"" << name.toStdString() << "\" of the " << m_tour.toStdString()
                      << " tour: " << failure->toStdString()
                      << "\n  screenshot: " << (saved ? shot.toStdString() : std::string("(none could be taken)"))
                      << "\n  program log:\n    "
                      << log.mid(std::max<qsizetype>(0, log.size() - 30)).join(QStringLiteral("\n    ")).toStdString();
        return false;
    }

    void runTour(bool tv);

    static test::PrivateDbusSession *s_session;
    static test::TestProviderProcess *s_provider;
    QTemporaryDir m_home;
    test::DesktopSession m_desktop;
    QString m_tour;
    // Escape at a keyboard, the remote's Back key in TV mode.
    QString m_back = QStringLiteral("Escape");
    int m_step = 0;
};

test::PrivateDbusSession *KeyboardTour::s_session = nullptr;
test::TestProviderProcess *KeyboardTour::s_provider = nullptr;

void KeyboardTour::runTour(bool tv)
{
    m_tour = tv ? QStringLiteral("tv") : QStringLiteral("desktop");
    m_back = tv ? QStringLiteral("XF86Back") : QStringLiteral("Escape");
    // The keys that press the focused control and that leave a field: Return on both, as the
    // remote's Select arrives as Return.
    const QString select = QStringLiteral("Return");
    QJsonObject settings;
    if (tv)
        settings.insert(QStringLiteral("tvMode"), QStringLiteral("on"));
    ASSERT_TRUE(launch(settings)) << m_desktop.error().toStdString();

    if (!step(QStringLiteral("welcome"), [&]() -> Outcome {
            // The wizard's Next has the keys at once.
            if (auto failed = keysTo({}, {QStringLiteral("onboardingRoute"), QStringLiteral("next [Next]")}, kLoad))
                return failed;
            return windowDrawn();
        }))
        return;
    if (!step(QStringLiteral("onboarding-to-setup"), [&]() -> Outcome {
            // Next stays focused through the five steps; setup opens on its first empty input, or on a
            // TV on "Set up from your phone", above the inputs.
            if (tv) {
                if (auto failed = keysTo({select, select, select, select, select},
                                         {QStringLiteral("setupRoute"), QStringLiteral("pairing")}))
                    return failed;
                if (auto failed = keysTo({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down")},
                                         {QStringLiteral("setupRoute"), QStringLiteral("addressField")}))
                    return failed;
            } else if (auto failed = keysTo({select, select, select, select, select},
                                            {QStringLiteral("setupRoute"), QStringLiteral("addressField")})) {
                return failed;
            }
            return preferencesShow(QStringLiteral("onboarding finished"), [](const QJsonObject &prefs) {
                return prefs.value(QStringLiteral("onboarded")).toBool();
            });
        }))
        return;
    if (!step(QStringLiteral("account-typed-in"), [&]() -> Outcome {
            // Desktop: the address has the keys, Tab moves on and Return in the last input
            // connects. TV: Select opens a field's box for typing and Return closes it; the
            // arrows move on, and Select presses Connect.
            const QStringList inputs{s_provider->baseUrl(), s_provider->user(), s_provider->pass()};
            const QStringList names{QStringLiteral("addressField"), QStringLiteral("userField"),
                                    QStringLiteral("passwordField")};
            for (qsizetype i = 0; i < inputs.size(); ++i) {
                if (tv) {
                    if (auto failed = keysTo({select}, {names.at(i), QStringLiteral("editor")}))
                        return failed;
                }
                if (auto failed = typeText(inputs.at(i)))
                    return failed;
                if (tv) {
                    if (auto failed = keysTo({select}, {names.at(i) + QStringLiteral(" [")}))
                        return failed;
                    const QStringList next =
                        i + 1 < inputs.size() ? QStringList{names.at(i + 1)} : QStringList{QStringLiteral("connect")};
                    if (auto failed = keysTo({QStringLiteral("Down")}, next))
                        return failed;
                } else if (i + 1 < inputs.size()) {
                    if (auto failed = keysTo({QStringLiteral("Tab")}, {names.at(i + 1), QStringLiteral("editor")}))
                        return failed;
                }
            }
            if (auto failed = keysTo({select}, {QStringLiteral("shellRoute")}, kLoad))
                return failed;
            return preferencesShow(QStringLiteral("the account saved and active"), [&](const QJsonObject &prefs) {
                const QJsonArray sources = prefs.value(QStringLiteral("sources")).toArray();
                return prefs.value(QStringLiteral("active")).toString() == QLatin1String("My Provider")
                    && sources.size() == 1 && sources.at(0).toString().contains(s_provider->baseUrl())
                    && !sources.at(0).toString().contains(s_provider->pass());
            });
        }))
        return;
    // TV mode starts on the featured title's Play; the desktop starts with nothing ringed, and an
    // arrow goes in to it.
    if (!step(QStringLiteral("home-first-focus"), [&]() -> Outcome {
            return keysTo(tv ? QStringList{} : QStringList{QStringLiteral("Down")},
                          {QStringLiteral("featureHero/heroCard/playButton [")});
        }))
        return;

    // Playback opens the watch page on the desktop and the full-screen player in TV mode. The
    // stage, in parts of the window: well inside the picture of either, clear of the control bar.
    const QString player = tv ? QStringLiteral("route/PlayerScreen") : QStringLiteral("route/WatchScreen");
    const QRectF stage(0.08, 0.16, 0.46, 0.4);
    const QString tile = QStringLiteral("tileGrid/tile [");
    QString channel;
    if (!step(QStringLiteral("live-tab"), [&]() -> Outcome {
            if (auto failed = openTab(1))
                return failed;
            // In through the filter and the category chips to the first channel.
            if (auto failed = keysTo({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down")}, {tile}))
                return failed;
            channel = focus().mid(focus().indexOf(tile) + tile.size());
            return std::nullopt;
        }))
        return;
    QString firstLive;
    if (!step(QStringLiteral("first-channel-played"), [&]() -> Outcome {
            if (auto failed = keysTo({select}, {player}))
                return failed;
            if (auto failed =
                    preferencesShow(QStringLiteral("the channel as the last live one"), [&](const QJsonObject &prefs) {
                        firstLive = prefs.value(QStringLiteral("lastLive")).toString();
                        return firstLive.startsWith(QLatin1String("live:"));
                    }))
                return failed;
            return videoShows(stage);
        }))
        return;
    // Up and Down step the channels while the player's controls are hidden; while they show, the
    // arrows move among them. The controls come and go by themselves, so a press that met them is
    // made again once they are gone.
    const auto stepTo = [&](const QString &key, const QString &what,
                            const std::function<bool(const QString &)> &reached) -> Outcome {
        Outcome failed;
        for (int press = 0; press < 3; ++press) {
            if (!waitUntil([&] { return focus().endsWith(player); }))
                return QStringLiteral("the player's controls stay shown: ") + focus();
            if (!m_desktop.keys({key}))
                return QStringLiteral("xdotool could not press ") + key;
            failed = preferencesShow(
                what,
                [&](const QJsonObject &prefs) { return reached(prefs.value(QStringLiteral("lastLive")).toString()); },
                kSettle / 3);
            if (!failed)
                return std::nullopt;
        }
        return failed;
    };
    if (!step(QStringLiteral("channel-step-down-and-back"), [&]() -> Outcome {
            if (auto failed =
                    stepTo(QStringLiteral("Down"), QStringLiteral("the next channel"), [&](const QString &now) {
                        return now.startsWith(QLatin1String("live:")) && now != firstLive;
                    }))
                return failed;
            return stepTo(QStringLiteral("Up"), QStringLiteral("the first channel again"),
                          [&](const QString &now) { return now == firstLive; });
        }))
        return;
    if (!step(QStringLiteral("guide-programme-opened"), [&]() -> Outcome {
            // Back to the channel that was opened, then over to the guide.
            if (auto failed = backTo({tile + channel}))
                return failed;
            if (auto failed = openTab(2))
                return failed;
            // The preview's first button, the filter, the chips, the first channel's name.
            if (auto failed = keysTo({QStringLiteral("Right")}, {QStringLiteral("watchButton")}))
                return failed;
            if (auto failed = keysTo({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down")},
                                     {QStringLiteral("guideRows/nameCell [")}))
                return failed;
            // Along the row: Select on what is on now plays it (and Back returns); on a programme
            // still to come it opens the programme's sheet.
            for (int cell = 0; cell < 4; ++cell) {
                // Already on a cell before the press: wait for the move itself.
                const qsizetype moves = focusMoves();
                if (auto failed = keysTo({QStringLiteral("Right")}, {QStringLiteral("programmeArea/cell [")}))
                    return failed;
                if (!waitUntil([&] { return focusMoves() > moves; }))
                    return QStringLiteral("Right did not move the focus from \"%1\"").arg(focus());
                const QString programme = focus();
                if (!m_desktop.keys({select}))
                    return QStringLiteral("xdotool could not press Return");
                const auto opened = [&] {
                    const QString now = focus();
                    return now.contains(QLatin1String("sheetBody/")) || now.contains(player);
                };
                if (!waitUntil(opened))
                    return QStringLiteral("Select on \"%1\" opened nothing").arg(programme);
                if (focus().contains(QLatin1String("sheetBody/reminderRow")))
                    return std::nullopt;
                // Navigation right after navigation counts as a bounce and is dropped.
                QThread::msleep(kPageSlide);
                if (auto failed = backTo({programme}))
                    return failed;
            }
            return QStringLiteral("no programme to come along the first row");
        }))
        return;
    if (!step(QStringLiteral("film-page-play-and-back"), [&]() -> Outcome {
            if (auto failed = keysTo({m_back}, {QStringLiteral("programmeArea/cell [")}))
                return failed;
            if (auto failed = openTab(3))
                return failed;
            if (auto failed = keysTo({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down")}, {tile}))
                return failed;
            if (auto failed = keysTo({select}, {QStringLiteral("detailScreen"), QStringLiteral("detail_play [Play]")}))
                return failed;
            // Navigation right after navigation counts as a bounce and is dropped; a fast build
            // shows the page well inside that gap.
            QThread::msleep(kPageSlide);
            if (auto failed = keysTo({select}, {player}))
                return failed;
            if (auto failed = preferencesShow(
                    QStringLiteral("the film first among the recent ones"), [](const QJsonObject &prefs) {
                        const QJsonArray recents = prefs.value(QStringLiteral("recents")).toArray();
                        return !recents.isEmpty()
                            && recents.at(0).toString().contains(QLatin1String(R"("kind":"movie")"));
                    }))
                return failed;
            if (auto failed = videoShows(stage))
                return failed;
            return backTo({QStringLiteral("detailScreen"), QStringLiteral("detail_play")});
        }))
        return;
    if (!step(QStringLiteral("search-news"), [&]() -> Outcome {
            if (auto failed = backTo({tile}))
                return failed;
            if (auto failed = openTab(5))
                return failed;
            // The field has the keys as the tab opens: on the desktop its editor, in TV mode its box,
            // which Select opens.
            if (auto failed = keysTo({}, {QStringLiteral("searchField")}))
                return failed;
            if (tv) {
                if (auto failed = keysTo({select}, {QStringLiteral("searchField/editor")}))
                    return failed;
            } else if (!focus().endsWith(QLatin1String("searchField/editor"))) {
                return QStringLiteral("the search field's editor does not have the keys: ") + focus();
            }
            if (auto failed = typeText(QStringLiteral("news")))
                return failed;
            // Submitting keeps the search among the recent ones.
            if (!m_desktop.keys({select}))
                return QStringLiteral("xdotool could not press Return");
            if (auto failed = preferencesShow(QStringLiteral("the search remembered"), [](const QJsonObject &prefs) {
                    return prefs.value(QStringLiteral("searches")).toArray().contains(QStringLiteral("news"));
                }))
                return failed;
            // The kind chips, the filter button, then the channels found.
            return keysTo({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down")},
                          {QStringLiteral("results/tile ["), QStringLiteral("News")});
        }))
        return;
    step(QStringLiteral("closed-by-the-window"), [&]() -> Outcome {
        if (!m_desktop.close())
            return QStringLiteral("the program did not end after its window was closed");
        if (m_desktop.program().exitStatus() != QProcess::NormalExit || m_desktop.program().exitCode() != 0)
            return QStringLiteral("the program ended with code %1").arg(m_desktop.program().exitCode());
        QFile file(preferencesFile());
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("the preferences file is gone");
        QJsonParseError error{};
        const QJsonObject prefs = QJsonDocument::fromJson(file.readAll(), &error).object();
        if (error.error != QJsonParseError::NoError)
            return QStringLiteral("the preferences file is no longer whole: ") + error.errorString();
        for (const char *key : {"onboarded", "active", "sources", "recents", "searches", "lastTab"}) {
            if (!prefs.contains(QLatin1String(key)))
                return QStringLiteral("the preferences file lost \"%1\"").arg(QLatin1String(key));
        }
        return std::nullopt;
    });
}

TEST_F(KeyboardTour, ByKeyboardOnTheDesktop)
{
    runTour(false);
}

TEST_F(KeyboardTour, ByRemoteInTvMode)
{
    runTour(true);
}

} // namespace
