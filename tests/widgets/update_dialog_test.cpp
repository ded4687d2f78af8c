// The update dialog in an offscreen window over a local TLS download site, a test release key
// and real archives: the notes as plain text, every phase with its texts, buttons and first
// focus, the progress line, failures, cancelling and closing, and an install end to end with the
// real update helper swapping in the new version.
#include "widgets/update_dialog.h"

#include "l10n/added_texts.h"
#include "support/http_test_server.h"
#include "support/popup_scene.h"
#include "support/release_site.h"
#include "support/update_dialog_scene.h"
#include "support/update_install.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <atomic>

using namespace brintle;
using namespace brintle::test;
using namespace std::chrono_literals;

namespace {

using Phase = UpdateController::Phase;

// Runs the update dialog against a local release site and checks what the user sees in each phase.
// A test prepares the site's next answer, opens the dialog with a setup, presses buttons by name
// and waits for a phase, a byte count or the closing. Pausing an answer at a chosen byte holds the
// dialog in its download phase so that its texts can be read without a race. Most installs end at
// a script that records its start and a counter in place of quitting; the last test uses the real
// helper and a running program. The cleaning of the release notes is tested apart, without a
// window.
const QString kNotInstalled = QStringLiteral("The update did not install.\n");
const QString kNoDownload = QStringLiteral("This release has no download for this device yet.");

// A release archive of version 2 with 2 MiB of filler that does not compress, so a download
// takes a moment and can pause partway.
SignedArchive signedRelease(const KeyPair &key, const QString &log)
{
    // 2097152 bytes, left uninitialised because the next line overwrites all of them.
    QByteArray filler(qsizetype(2) * 1024 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same filler in each run. It is written as 524288 words of four
    // bytes, which fills the array with nothing left over.
    QRandomGenerator(75).fillRange(reinterpret_cast<quint32 *>(filler.data()), filler.size() / 4);
    std::vector<TarMember> members = releaseMembers(QStringLiteral("v2"), log);
    members.push_back(tarFile("brintle/share/filler", filler));
    // The signature covers the compressed bytes, the very ones the site hands out, so it has to be
    // made after packing.
    const QByteArray bytes = makeTarGz(members);
    return {bytes, QByteArray::fromStdString(key.sign(bytes))};
}

// Each row shows one rule of the cleaning or how two of them meet, such as carriage returns that
// would otherwise hide a run of blank lines.
TEST(PlainNotesTest, MarkdownBecomesPlainText)
{
    struct Case {
        const char *label;
        QString notes;
        QString shown;
    };
    // 1000 characters, with the cut placed inside the blanks: the first 900 are 896 letters and 4
    // spaces. The spaces are dropped before the ellipsis is added, which leaves 896 letters and
    // "…".
    const QString longLine = QString(896, QLatin1Char('x')) + QStringLiteral("    ") + QString(100, QLatin1Char('y'));
    const Case cases[] = {
        {"a link shows its label", QStringLiteral("See [the changelog](https://example.test/log) first."),
         QStringLiteral("See the changelog first.")},
        {"headings and bold lose their marks", QStringLiteral("Intro\n## Fixes\n**Faster** guide"),
         QStringLiteral("Intro\n Fixes\nFaster guide")},
        {"underscores and backticks go too", QStringLiteral("`code` and __init__"), QStringLiteral("code and init")},
        {"four blank lines shrink to one", QStringLiteral("One\n\n\n\n\nTwo"), QStringLiteral("One\n\nTwo")},
        {"carriage returns go before blank lines are counted", QStringLiteral("One\r\n\r\n\r\nTwo\r\n"),
         QStringLiteral("One\n\nTwo")},
        {"blanks around the text are trimmed", QStringLiteral("\n\n  # Title  \n"), QStringLiteral("Title")},
        {"900 characters stay whole", QString(900, QLatin1Char('z')), QString(900, QLatin1Char('z'))},
        {"a longer text is cut at 900 without its trailing blanks", longLine,
         QString(896, QLatin1Char('x')) + QStringLiteral("…")},
        {"only marks leave nothing", QStringLiteral("**__##**\n\n\n"), QString()},
        {"markup stays text", QStringLiteral("<img src=\"https://example.test/a.png\">"),
         QStringLiteral("<img src=\"https://example.test/a.png\">")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(plainNotes(c.notes), c.shown) << c.label;
}

// An install folder whose update helper is a script that only notes its arguments, so a test
// sees the installer start without anything being swapped.
class ScriptedInstaller
{
public:
    ScriptedInstaller()
    {
        writeFile(m_root.filePath(QStringLiteral("brintle/bin/brintle")), "#!/bin/sh\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(m_root.filePath(QStringLiteral("helper")),
                  "#!/bin/sh\necho \"$@\" > \"" + QFile::encodeName(started()) + "\"\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    [[nodiscard]] InstallOptions options(const QByteArray &publicKey)
    {
        InstallOptions options;
        options.executablePath = m_root.filePath(QStringLiteral("brintle/bin/brintle"));
        options.helperPath = m_root.filePath(QStringLiteral("helper"));
        options.publicKey = publicKey;
        // The callback takes its own share of the counter, so copies of the options stay valid
        // even after this object is gone.
        options.quit = [quits = m_quits] { ++*quits; };
        return options;
    }
    [[nodiscard]] QString started() const { return m_root.filePath(QStringLiteral("helper-started")); }
    [[nodiscard]] int quits() const { return *m_quits; }

private:
    QTemporaryDir m_root;
    // Atomic, so the callback may count on another thread than the one that reads quits().
    std::shared_ptr<std::atomic<int>> m_quits = std::make_shared<std::atomic<int>>(0);
};

// Holds one site, one key and one scene for a test that may open several dialogs in turn. The
// members set by open() describe the latest dialog only. They are guarded pointers that turn null
// when the dialog is destroyed, which is why the helpers check them before use; the closed flag is
// shared and can still be read afterwards.
class UpdateDialogTest : public ::testing::Test
{
protected:
    // Publishes a properly signed release first, so that a case has only to change the one thing
    // it is about.
    UpdateDialogTest()
    {
        const SignedArchive release = signedRelease(m_key, m_downloads.filePath(QStringLiteral("log")));
        m_site.publish(release.bytes, release.signature);
        m_folder = m_downloads.filePath(QStringLiteral("update"));
    }

    // A setup in which everything works: the download is checked against the key that signed the
    // release, and the install goes to the scripted helper. Tests change a field of the returned
    // copy before they open the dialog.
    [[nodiscard]] UpdateSetup setup()
    {
        UpdateSetup setup;
        setup.target = UpdateTarget::linux;
        setup.download = m_site.options(m_key.publicKey);
        setup.install = m_installer.options(m_key.publicKey);
        setup.folder = m_folder;
        return setup;
    }

    // Asks the site for its assets at the time of the call, so a test that publishes another
    // archive has to do so first.
    [[nodiscard]] UpdateInfo release(const QString &notes = QStringLiteral("Faster guide"))
    {
        return {QStringLiteral("2.0.0"), true, notes, m_site.assets()};
    }

    // Replaces the members of the dialog opened before. The assertion leaves only this function,
    // with the missing pointer still null.
    void open(UpdateInfo info, UpdateSetup setup)
    {
        const ShownUpdateDialog shown = openUpdateDialog(m_scene, std::move(info), std::move(setup));
        m_closed = shown.closed;
        m_dialog = shown.dialog;
        m_controller = shown.controller;
        m_shown = shown.item;
        ASSERT_TRUE(m_dialog && m_controller && m_shown) << "the dialog opens";
    }

    // An item of the dialog opened last: one closed before may linger a moment.
    [[nodiscard]] QQuickItem *find(const QString &name) const { return findItem(m_shown, name); }

    // False before the first dialog is opened, and readable after the dialog itself has gone.
    [[nodiscard]] bool closed() const { return m_closed && *m_closed; }
    bool waitClosed()
    {
        return QTest::qWaitFor([this] { return closed(); }, 20000);
    }
    // Looks at the controller afresh on each poll. If it has been destroyed the phase counts as
    // not reached, and the wait runs to its limit and returns false.
    bool waitPhase(Phase phase)
    {
        return QTest::qWaitFor([&] { return m_controller && m_controller->phase() == phase; }, 30000);
    }
    // Waits for an exact count, not for at least so many bytes. It is meant for places where the
    // site pauses or ends the answer; a value merely passed through could be missed between two
    // polls.
    bool waitReceived(qint64 bytes)
    {
        return QTest::qWaitFor([&] { return m_controller && m_controller->received() == bytes; }, 30000);
    }

    // The text of a shown item of the dialog; empty when it is hidden.
    [[nodiscard]] QString shown(const QString &name)
    {
        QQuickItem *item = find(name);
        // A missing item gives an empty text as well, so an empty result means not shown, for
        // either reason.
        return item && item->isVisible() ? item->property("text").toString() : QString();
    }

    // The buttons on screen, left to right, each as its name and its label.
    [[nodiscard]] QStringList buttons()
    {
        QList<QQuickItem *> visible;
        for (const char *name : {"later", "updateNow", "cancel", "close", "tryAgain"}) {
            QQuickItem *button = find(QString::fromLatin1(name));
            if (button && button->isVisible())
                visible.append(button);
        }
        // The names above are in no screen order, so the buttons are sorted by where they stand in
        // the scene.
        std::sort(visible.begin(), visible.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({}).x() < b->mapToScene({}).x(); });
        QStringList names;
        // An entry reads, for example, later "Later": the object name first, then the label in
        // quotes.
        for (QQuickItem *button : std::as_const(visible))
            names.append(QStringLiteral("%1 \"%2\"").arg(button->objectName(), button->property("text").toString()));
        return names;
    }
    // The button with the focus, once one has it (a new phase focuses its first button a moment
    // after it is shown).
    [[nodiscard]] QString focused()
    {
        // Stays empty when no button gets the focus within two seconds. The result of the wait is
        // dropped because the empty name then fails the caller's comparison.
        QString name;
        (void)QTest::qWaitFor(
            [&] {
                for (const char *button : {"later", "updateNow", "cancel", "close", "tryAgain"}) {
                    QQuickItem *item = find(QString::fromLatin1(button));
                    if (item && item->isVisible() && item->hasActiveFocus())
                        name = item->objectName();
                }
                return !name.isEmpty();
            },
            2000);
        return name;
    }
    // Presses the middle of a button of the latest dialog. A hidden or missing button fails the
    // test but leaves only this helper.
    void click(const QString &button)
    {
        QQuickItem *item = find(button);
        ASSERT_TRUE(item && item->isVisible()) << button.toStdString();
        // A button just shown may not have its place in the row yet: on a loaded machine the
        // row's layout can wait for a frame that has not come.
        if (QQuickItem *row = item->parentItem(); row && row->metaObject()->indexOfMethod("forceLayout()") >= 0)
            QMetaObject::invokeMethod(row, "forceLayout");
        QTest::mouseClick(&m_scene.view(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // What the download folder holds.
    [[nodiscard]] QStringList downloads() const
    {
        // Hidden entries count too, so no leftover is missed, and the order by name lets a test
        // compare the whole list. A folder that was never made gives an empty list.
        return QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    KeyPair m_key;
    ScriptedInstaller m_installer;
    QTemporaryDir m_downloads;
    QString m_folder;
    ReleaseSite m_site;
    PopupScene m_scene;
    std::shared_ptr<bool> m_closed;
    QPointer<QObject> m_dialog;
    QPointer<QQuickItem> m_shown;
    QPointer<UpdateController> m_controller;
};

// Opens one dialog per case, reads its texts and buttons, and closes it with the case's button.
// Both cases use the same site, so the request count at the end covers them together.
TEST_F(UpdateDialogTest, CloseAndLaterCloseTheDialogWithoutFetchingAnything)
{
    struct Case {
        const char *label;
        std::optional<UpdateTarget> target;
        Phase phase;
        QString message;
        QStringList buttons;
        QString pressed;
    };
    const Case cases[] = {
        {"a system without an update target",
         std::nullopt,
         Phase::Unsupported,
         QStringLiteral("This version of Brintle is updated by whatever installed it (the web page itself, or the App "
                        "Store / TestFlight on Apple devices), not from inside the app."),
         {QStringLiteral("close \"Close\"")},
         QStringLiteral("close")},
        {"a release ready to install",
         UpdateTarget::linux,
         Phase::Ready,
         QStringLiteral("You have 1.4.2. The update is downloaded and installed here, without opening a browser."),
         {QStringLiteral("later \"Later\""), QStringLiteral("updateNow \"Update now\"")},
         QStringLiteral("later")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        UpdateSetup chosen = setup();
        // An empty target stands for a system that cannot update itself, and the dialog then
        // offers nothing but Close.
        chosen.target = c.target;
        open(release(), chosen);
        EXPECT_EQ(m_controller->phase(), c.phase);
        EXPECT_EQ(m_dialog->property("title").toString(), QStringLiteral("Version 2.0.0 is available"));
        EXPECT_EQ(shown(QStringLiteral("message")), c.message);
        EXPECT_EQ(buttons(), c.buttons);
        // The controller names the button that should come first; the test checks that this one
        // really got the focus.
        EXPECT_EQ(focused(), m_controller->firstButton()) << "the first button has the focus";
        click(c.pressed);
        EXPECT_TRUE(waitClosed());
    }
    // Neither the archive nor its signature may be asked for before Update now is pressed, and the
    // sum is zero only if both counts are.
    EXPECT_EQ(m_site.requests("/archive") + m_site.requests("/archive.sig"), 0);
    // The setup only names the folder. It is not created by opening or closing the dialog.
    EXPECT_FALSE(QFileInfo::exists(m_folder));
}

// Follows one update through its phases, using a pause after the first megabyte to read the
// download phase at leisure.
TEST_F(UpdateDialogTest, UpdateNowDownloadsThenHandsTheArchiveToTheInstaller)
{
    // The answer has to be waiting at the site before the download starts, as it applies to the
    // next request.
    m_site.answerNext({.pauseAt = 1048576});
    open(release(), setup());
    EXPECT_EQ(shown(QStringLiteral("whatsNew")), QStringLiteral("What's new"));
    EXPECT_EQ(shown(QStringLiteral("notes")), QStringLiteral("Faster guide"));
    ASSERT_EQ(focused(), QStringLiteral("updateNow"));
    // The select key presses the focused button.
    m_scene.key(Qt::Key_Return);

    ASSERT_TRUE(waitPhase(Phase::Downloading));
    ASSERT_TRUE(waitReceived(1048576));
    EXPECT_EQ(shown(QStringLiteral("message")), QStringLiteral("Downloading 2.0.0"));
    EXPECT_EQ(shown(QStringLiteral("whatsNew")), QString());
    // Megabytes are counted as 1048576 bytes, so the pause reads as 1.0. The archive is its 2 MiB
    // of filler and a little more, which still rounds to 2.0.
    EXPECT_EQ(shown(QStringLiteral("progressText")), QStringLiteral("1.0 of 2.0 MB"));
    EXPECT_EQ(buttons(), QStringList{QStringLiteral("cancel \"Cancel\"")});
    EXPECT_EQ(focused(), QStringLiteral("cancel"));

    m_site.resume();
    ASSERT_TRUE(waitPhase(Phase::Installing));
    EXPECT_EQ(shown(QStringLiteral("message")),
              QStringLiteral("Installing. Brintle closes and opens again by itself."));
    EXPECT_TRUE(find(QStringLiteral("spinner"))->isVisible());
    EXPECT_EQ(buttons(), QStringList()) << "nothing to press while installing";
    // The start of the helper and the call to quit are awaited separately, since the one does not
    // prove the other.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(m_installer.started()); }, 20s)) << "the installer runs";
    EXPECT_TRUE(waitUntil([&] { return m_installer.quits() == 1; }, 10s));
    EXPECT_EQ(m_controller->phase(), Phase::Installing);
    // The injected quit only counts, so this process lives on with the dialog still in its install
    // phase. Escape then closes it to end the test.
    EXPECT_FALSE(closed());
    m_scene.key(Qt::Key_Escape);
    EXPECT_TRUE(waitClosed());
}

// Fails one download partway and retries it in the same dialog, to see that neither the bytes nor
// the error of the first try remain.
TEST_F(UpdateDialogTest, AFailureShowsItsTextAndTryAgainStartsAgainAtNoBytes)
{
    // Taken from the listing, as the failure text compares the bytes that arrived with the full
    // size.
    const qint64 size = m_site.assets().front().size;
    // Half the archive, then the answer ends; the next one pauses before its first byte.
    m_site.answerNext({.length = false, .endAt = size / 2});
    // Answers are used up in the order they were added: this one serves the retry. Holding back
    // even the first byte keeps the count at zero for the checks that follow.
    m_site.answerNext({.pauseAt = 0});
    open(release(), setup());
    click(QStringLiteral("updateNow"));

    ASSERT_TRUE(waitPhase(Phase::Failed));
    // The count stays where the transfer broke off, which is the number the message gives.
    EXPECT_EQ(m_controller->received(), size / 2);
    EXPECT_EQ(shown(QStringLiteral("message")),
              kNotInstalled
                  + QStringLiteral("The download was cut short (%1 of %2 bytes). Try again.").arg(size / 2).arg(size));
    EXPECT_EQ(buttons(), (QStringList{QStringLiteral("close \"Close\""), QStringLiteral("tryAgain \"Try again\"")}));
    EXPECT_EQ(focused(), QStringLiteral("close"));

    click(QStringLiteral("tryAgain"));
    ASSERT_TRUE(waitPhase(Phase::Downloading));
    EXPECT_EQ(m_controller->received(), 0);
    EXPECT_EQ(m_controller->error(), QString());
    // With no byte received the line has no total yet, although the release lists a size.
    EXPECT_EQ(shown(QStringLiteral("progressText")), QStringLiteral("0.0 MB"));
    EXPECT_EQ(focused(), QStringLiteral("cancel"));
    m_site.resume();
    EXPECT_TRUE(waitPhase(Phase::Installing));
    EXPECT_TRUE(waitUntil([&] { return m_installer.quits() == 1; }, 20s));
    m_scene.key(Qt::Key_Escape);
    EXPECT_TRUE(waitClosed());
}

// Each case breaks one thing and leaves the rest of a working update alone. All of them must end
// in the same phase, with the common first line followed by a sentence of their own cause.
TEST_F(UpdateDialogTest, EveryFailureEndsInTheFailedPhaseWithItsSentence)
{
    // The release stays signed with m_key. Only the public key the dialog checks against is
    // swapped, so the archive is whole and its signature is still refused.
    KeyPair otherKey;
    struct Case {
        const char *label;
        // A case can go wrong in three places: in what the release lists, in how the site answers,
        // or in the setup the dialog is given. Those it leaves empty keep their working defaults.
        ReleaseSite::Listing listing;
        std::optional<ReleaseSite::Answer> answer;
        std::function<void(UpdateSetup &)> change;
        QString sentence;
    };
    const Case cases[] = {
        {"no archive for this system", {.name = QStringLiteral("brintle-2.0.0-macos.zip")}, {}, {}, kNoDownload},
        {"an archive without a digest", {.digest = false}, {}, {}, kNoDownload},
        {"an archive without a signature", {.signature = false}, {}, {}, kNoDownload},
        {"a signature of another key",
         {},
         {},
         [&](UpdateSetup &setup) { setup.download.publicKey = otherKey.publicKey; },
         QString::fromUtf8(kUpdateNotSigned)},
        {"the site answers 500",
         {},
         ReleaseSite::Answer{.status = 500},
         {},
         QStringLiteral("The download failed (500).")},
        {"the installer cannot start",
         {},
         {},
         [](UpdateSetup &setup) { setup.install.helperPath = QStringLiteral("/nonexistent/brintle-update"); },
         QString::fromUtf8(kUpdateNotStarted)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Adds an answer only where the case has one. One added for a case that never downloads
        // would stay waiting and be taken by a later case.
        if (c.answer)
            m_site.answerNext(*c.answer);
        UpdateSetup chosen = setup();
        if (c.change)
            c.change(chosen);
        open({QStringLiteral("2.0.0"), true, {}, m_site.assets(c.listing)}, chosen);
        click(QStringLiteral("updateNow"));
        ASSERT_TRUE(waitPhase(Phase::Failed));
        EXPECT_EQ(shown(QStringLiteral("message")), kNotInstalled + c.sentence);
        EXPECT_EQ(focused(), QStringLiteral("close"));
        // Finished files may stay in the folder, for instance when only the install failed. Just
        // the partial ones must be gone.
        EXPECT_FALSE(downloads().join(QLatin1Char(' ')).contains(QLatin1String(".part")));
        click(QStringLiteral("close"));
        EXPECT_TRUE(waitClosed());
    }
    // Checked once after all the cases: none of them may have quit the application or run the
    // scripted helper.
    EXPECT_EQ(m_installer.quits(), 0);
    EXPECT_FALSE(QFileInfo::exists(m_installer.started()));
}

// Covers where the total comes from. The announced length gives it in the first case, the listed
// size stands in when no length is sent, and with neither the bar can show no share.
TEST_F(UpdateDialogTest, ProgressShowsMegabytesAndABarWithOrWithoutAShare)
{
    struct Case {
        const char *label;
        // The archive's real size. In the second case it is 4096 bytes more than the pause, so
        // that the download is still unfinished when the text is read.
        qint64 size;
        bool announced;
        // Zero means that the release lists no size.
        qint64 listed;
        qint64 pauseAt;
        // One decimal, in units of 1048576 bytes: 13107200 / 1048576 is 12.5, and 1048576 of
        // 3145728 reads "1.0 of 3.0".
        QString text;
        bool determinate;
        double share;
    };
    const Case cases[] = {
        {"half of a known size", 10485760, true, 10485760, 5242880, QStringLiteral("5.0 of 10.0 MB"), true, 0.5},
        {"no length and no listed size", 13107200 + 4096, false, 0, 13107200, QStringLiteral("12.5 MB"), false, 0},
        {"no length, the listed size instead", 3145728, false, 3145728, 1048576, QStringLiteral("1.0 of 3.0 MB"), true,
         1.0 / 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The signature is never checked: the download is cancelled first.
        m_site.publish(QByteArray(c.size, 'x'), QByteArray(64, 's'));
        m_site.answerNext({.length = c.announced, .pauseAt = c.pauseAt});
        open({QStringLiteral("2.0.0"), true, {}, m_site.assets({.listedSize = c.listed})}, setup());
        click(QStringLiteral("updateNow"));
        // From here on the site is holding the rest back, so the text and the bar can be compared
        // without moving.
        ASSERT_TRUE(waitReceived(c.pauseAt));
        EXPECT_EQ(shown(QStringLiteral("progressText")), c.text);
        QQuickItem *bar = find(QStringLiteral("progressBar"));
        EXPECT_EQ(bar->property("indeterminate").toBool(), !c.determinate);
        QQuickItem *filled = find(QStringLiteral("filled"));
        // Without a total the filled part is hidden altogether, not drawn with no width.
        EXPECT_EQ(filled->isVisible(), c.determinate);
        // The share is measured as drawn, as the width of the filled part over that of the bar.
        // The tolerance allows for rounding to whole pixels.
        if (c.determinate)
            EXPECT_NEAR(filled->width() / bar->width(), c.share, 0.01);
        // Ends the paused transfer before the next case publishes another archive on the same
        // site.
        click(QStringLiteral("cancel"));
        EXPECT_TRUE(waitClosed());
    }
}

TEST_F(UpdateDialogTest, CancelClosesTheDialogAtOnceAndLeavesNoPartFile)
{
    m_site.answerNext({.pauseAt = 1048576});
    open(release(), setup());
    click(QStringLiteral("updateNow"));
    ASSERT_TRUE(waitReceived(1048576));
    // Makes sure there is a partial file to begin with. Otherwise the empty folder at the end
    // would prove nothing.
    ASSERT_EQ(downloads().size(), 1);
    EXPECT_TRUE(downloads().front().endsWith(QLatin1String(".part")));
    QElapsedTimer clock;
    clock.start();
    // The site still holds the rest back: the transfer stops without waiting for it.
    m_scene.key(Qt::Key_Return);
    ASSERT_TRUE(waitClosed());
    // Much less than the limit of waitClosed(), so a cancel that hangs on the paused site fails
    // here even if the dialog closes in the end.
    EXPECT_LT(clock.elapsed(), 5000);
    // Checked right after the closing with no further wait, so the file has to be gone by the time
    // the dialog reports closed.
    EXPECT_EQ(downloads(), QStringList());
    EXPECT_EQ(m_installer.quits(), 0);
}

// The opposite of Cancel: Escape takes away only the dialog. The transfer goes on to its end and
// its files are kept, but the install that would have followed is left out.
TEST_F(UpdateDialogTest, ClosingDuringTheDownloadKeepsItsFileAndInstallsNothing)
{
    m_site.answerNext({.pauseAt = 1048576});
    open(release(), setup());
    click(QStringLiteral("updateNow"));
    ASSERT_TRUE(waitReceived(1048576));
    m_scene.key(Qt::Key_Escape);
    ASSERT_TRUE(waitClosed());
    // Resumed only after the dialog has closed, so the rest of the archive arrives with no dialog
    // to receive it.
    m_site.resume();
    // The complete list is compared, so the archive and its signature must both be there and the
    // partial file must be gone.
    EXPECT_TRUE(waitUntil(
        [&] { return downloads() == QStringList{kLinuxArchive, kLinuxArchive + QStringLiteral(".sig")}; }, 20s))
        << downloads().join(QLatin1Char(' ')).toStdString();
    // Longer than an install would take to start and quit.
    QTest::qWait(1000);
    EXPECT_FALSE(QFileInfo::exists(m_installer.started()));
    EXPECT_EQ(m_installer.quits(), 0);
}

// Notes come from outside the program, so tags in them must show as typed. A counting picture
// server would notice if the text were drawn as rich text and its image fetched.
TEST_F(UpdateDialogTest, NotesAreDrawnAsPlainTextAndFetchNothing)
{
    HttpTestServer pictures;
    // The handler runs on the server's thread while the test reads the count on its own.
    std::atomic<int> fetched{0};
    // Answers any path, so that a request with a changed address would be counted too.
    pictures.routes().Get("/.*", [&](const httplib::Request &, httplib::Response &res) {
        ++fetched;
        res.set_content("GIF89a", "image/gif");
    });
    pictures.listen();
    const QString notes =
        QStringLiteral("New look <img src=\"%1\"> <b>bold</b>").arg(pictures.url(QStringLiteral("/pic.gif")));
    open(release(notes), setup());
    // The text comes back unchanged, tags included: the cleaning takes away Markdown marks and
    // leaves markup alone.
    EXPECT_EQ(shown(QStringLiteral("notes")), notes);
    (void)m_scene.view().grabWindow();
    // The frame has been drawn by now, and a picture would be fetched in the background, so a
    // request gets time to arrive before the count is read.
    QTest::qWait(500);
    EXPECT_EQ(fetched.load(), 0);
    click(QStringLiteral("later"));
    ASSERT_TRUE(waitClosed());

    // Not empty as given, but nothing is left once the asterisks are removed and the blanks
    // trimmed. Whether to show the notes has to be decided on the cleaned text.
    open(release(QStringLiteral("**  **\n\n\n")), setup());
    EXPECT_EQ(shown(QStringLiteral("whatsNew")), QString()) << "notes empty after cleaning have no heading";
    EXPECT_FALSE(find(QStringLiteral("notesBox"))->isVisible());
}

// Downloads, verifies and installs a signed version 2 over a running version 1: the real helper
// swaps the app folder once the injected quit has ended version 1.
TEST(UpdateDialogEndToEnd, UpdateNowInstallsTheNewVersionAndQuitsOnceAboutFourHundredMillisecondsLater)
{
    InstallFixture install{QStringLiteral("place")};
    // Version 1 has to be running before the update starts, as its end is what the helper waits
    // for.
    install.startOld();
    const SignedArchive release = install.sign(releaseMembers(QStringLiteral("v2"), install.log()));
    ReleaseSite site;
    site.publish(release.bytes, release.signature);
    QTemporaryDir downloads;
    // The real helper, started through a script that notes when it ran.
    const QString helperStarted = downloads.filePath(QStringLiteral("helper-started"));
    // The script writes the time in milliseconds and then hands over with exec, so the real helper
    // takes its place with the same arguments and the same process.
    writeFile(downloads.filePath(QStringLiteral("helper")),
              "#!/bin/sh\ndate +%s%3N > \"" + QFile::encodeName(helperStarted) + "\"\nexec \""
                  + QFile::encodeName(install.app()) + "/bin/brintle-update\" \"$@\"\n",
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    UpdateSetup setup;
    setup.target = UpdateTarget::linux;
    setup.download = site.options(install.publicKey());
    InstallOptions options;
    options.settleTime = 1s;
    options.helperPath = downloads.filePath(QStringLiteral("helper"));
    // The helper path is filled in before this call, and the options that come back carry the
    // fixture's own quit, which is wrapped below.
    setup.install = install.prepare(options);
    // Copied before the field is overwritten. The new callback calls this copy, where calling the
    // field itself would make it call itself without end.
    const auto quit = setup.install.quit;
    qint64 quitAt = 0;
    setup.install.quit = [&quitAt, quit] {
        // The time is noted first, because ending version 1 may itself take a moment.
        quitAt = QDateTime::currentMSecsSinceEpoch();
        quit();
    };
    setup.folder = downloads.filePath(QStringLiteral("update"));

    PopupScene scene;
    const ShownUpdateDialog shown = openUpdateDialog(scene, {QStringLiteral("2.0.0"), true, {}, site.assets()}, setup);
    ASSERT_TRUE(shown.controller);
    scene.key(Qt::Key_Return);

    // The log gets a line for each program start, so two entries mean that the helper has brought
    // up the new version.
    ASSERT_TRUE(waitUntil([&] { return install.startedVersions().size() == 2; }))
        << linesOf(install.log()).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(install.quits(), 1);
    // The application ends a while after the helper started, not at once.
    const qint64 helperAt = contentOf(helperStarted).trimmed().toLongLong();
    // The bounds are wide around the usual delay to bear a slow machine. Had quit never been
    // called, quitAt would still be 0 and the difference far below zero.
    EXPECT_GE(quitAt - helperAt, 200);
    EXPECT_LT(quitAt - helperAt, 5000);
    EXPECT_EQ(install.startedVersions(), (QStringList{QStringLiteral("v1"), QStringLiteral("v2")}));
    const QString previous = install.app() + QStringLiteral(".previous");
    // The replaced folder is kept beside the new one under this name. It is waited for, since the
    // new version can already be running before it is in place.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(previous); }));
    EXPECT_EQ(contentOf(install.app() + QStringLiteral("/bin/brintle")),
              versionProgram(QStringLiteral("v2"), install.log()));
    EXPECT_EQ(contentOf(install.app() + QStringLiteral("/lib/libApp.so")), "library v2");
    // The old version must be kept exactly as it was before the update, so that it could still be
    // used.
    EXPECT_EQ(snapshotOf(previous), install.before());
    scene.key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return *shown.closed; }, 5000));
    // Counted again after the closing, which must not ask the application to quit a second time.
    EXPECT_EQ(install.quits(), 1) << "quit once";
}

} // namespace
