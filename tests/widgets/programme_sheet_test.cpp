// The programme sheet over a real AppState with a test provider's library on 127.0.0.1: what it
// shows for a programme's time on an injected clock, the day names (also across daylight-saving
// changes), and its reminder row talking to the desktop notifications of a private D-Bus session.
#include "widgets/programme_sheet.h"

#include "platform/desktop_notifications.h"
#include "services/diagnostics/detach.h"
#include "services/guide/local_reminder_notifier.h"
#include "services/guide/time_format.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/dbus_session.h"
#include "support/stack_window.h"
#include "support/test_notification_server.h"
#include "support/ui_app_state.h"

#include <QQuickWindow>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Without an explicit zone a QDateTime is local time, so the instant it stands for depends on the
// TZ in force. Under a TimeZoneScope, call this only after the scope has been made.
QDateTime local(int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// A programme without `desc` carries no description at all, and the sheet then shows its fixed
// sentence about the guide having none.
Programme programme(const QDateTime &start, const QDateTime &stop, std::optional<QString> desc = std::nullopt)
{
    return Programme{QStringLiteral("Evening news"), start, stop, std::move(desc)};
}

// Sets the process's time zone for one test.
class TimeZoneScope
{
public:
    // The members are initialised before the body runs, so both read the old value before qputenv
    // replaces it. m_had is kept apart because qgetenv gives an empty array for an unset variable
    // as well as for an empty one, and the destructor must tell the two apart.
    explicit TimeZoneScope(const char *zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps its own copy of the zone rules; tzset makes it read the changed
        // variable again, here and after the old value is put back.
        tzset();
    }
    ~TimeZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    // A copy would put the old zone back a second time, possibly while the first scope is still
    // meant to hold.
    TimeZoneScope(const TimeZoneScope &) = delete;
    TimeZoneScope &operator=(const TimeZoneScope &) = delete;

private:
    QByteArray m_old;
    bool m_had;
};

TEST(ProgrammeDayTest, NamesTheCalendarDayOfTheStart)
{
    // Must come before the table, whose times are local ones. The check after the loop needs it
    // too: Berlin is one hour ahead of UTC in early March, so 23:30 UTC on the 4th is 00:30 on the
    // 5th there.
    const TimeZoneScope zone("Europe/Berlin");
    struct Case {
        const char *what;
        QDateTime now, start;
        QString day;
    };
    // The name follows calendar dates and not elapsed hours. 23:00 on the 2nd is only 25 hours 10
    // minutes before 00:10 on the 4th, yet it is two dates back and gets a weekday with day/month
    // instead of "Yesterday".
    const Case cases[] = {
        {"earlier today", local(2025, 3, 4, 20, 30), local(2025, 3, 4, 6, 0), "Today"},
        {"just after midnight", local(2025, 3, 4, 20, 30), local(2025, 3, 5, 0, 5), "Tomorrow"},
        {"late last night", local(2025, 3, 4, 20, 30), local(2025, 3, 3, 23, 59), "Yesterday"},
        {"next week", local(2025, 3, 4, 20, 30), local(2025, 3, 10, 9, 0), "Mon 10/3"},
        {"two days ago", local(2025, 3, 4, 0, 10), local(2025, 3, 2, 23, 0), "Sun 2/3"},
        // The 29th of March 2026 has 23 hours: a day after 23:30 on the 28th is already the 30th.
        {"the short day after", local(2026, 3, 28, 23, 30), local(2026, 3, 29, 20, 0), "Tomorrow"},
        {"two days after the short day", local(2026, 3, 28, 23, 30), local(2026, 3, 30, 0, 45), "Mon 30/3"},
        // The 25th of October 2026 has 25 hours: a day after 00:30 on it is 23:30 the same day, and a
        // day before 23:30 on it is 00:30 the same day.
        {"the day after the long day", local(2026, 10, 25, 0, 30), local(2026, 10, 26, 20, 0), "Tomorrow"},
        {"the day before the long day", local(2026, 10, 25, 23, 30), local(2026, 10, 24, 21, 0), "Yesterday"},
        {"on the long day itself", local(2026, 10, 25, 23, 30), local(2026, 10, 25, 0, 30), "Today"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(programmeDay(c.start, c.now), c.day) << c.what;
    // A start given in another zone is named by its local day.
    EXPECT_EQ(programmeDay(QDateTime(QDate(2025, 3, 4), QTime(23, 30), QTimeZone::utc()), local(2025, 3, 4, 20, 30)),
              "Tomorrow");
}

// One library for the suite: loading it is what costs.
class ProgrammeSheetTest : public ::testing::Test
{
protected:
    // The order matters: the app state loads its library from the running provider, and the
    // settings are built on handles taken from that app state. The settings finish init() before a
    // value is set and before the state is bound to them.
    static void SetUpTestSuite()
    {
        testprovider::ServerOptions options;
        options.catalog = {12, 2, 2, 5};
        s_provider = new test::InProcessProvider(options);
        s_ui = new test::UiAppState;
        test::awaitTask(s_ui->load(*s_provider));
        s_settings = new SettingsState(s_ui->prefsHandle(), s_ui->keysHandle());
        QCoro::waitFor(s_settings->init());
        // The 24-hour clock is the suite's baseline, which the expected texts rely on. A test that
        // changes it has to set it back, since the settings are shared.
        s_settings->set(QStringLiteral("use24h"), true);
        s_ui->state().bindSettings(s_settings);
    }
    static void TearDownTestSuite()
    {
        // Reverse order of creation, because the settings use handles of the app state and the app
        // state was loaded from the provider.
        delete s_settings;
        delete s_ui;
        delete s_provider;
    }

    void SetUp() override
    {
        // channel() dereferences the first live item without a check. A fatal failure here keeps
        // the test body from running on an empty library.
        const CatalogPtr &shown = state().views().shown();
        ASSERT_TRUE(shown && shown->live && !shown->live->empty());
    }

    static AppState &state() { return s_ui->state(); }

    // The provider's first channel, keeping `arch` days of catch-up.
    static MediaItemPtr channel(int arch)
    {
        // Works on a copy, so the shared library keeps its own catch-up value. Each call gives a
        // new item that differs from the provider's first channel only in `arch`.
        MediaItem item = *state().views().shown()->live->front();
        item.arch = arch;
        return makeItem(std::move(item));
    }

    // The open sheet's body among the window's items.
    static QQuickItem *findBody(QQuickItem *item)
    {
        // Searches depth first, an item before its children, and passes over a body that is not
        // visible. Null means that no sheet is showing.
        if (item->objectName() == QLatin1String("sheetBody") && item->isVisible())
            return item;
        const QList<QQuickItem *> children = item->childItems();
        for (QQuickItem *child : children) {
            if (QQuickItem *found = findBody(child))
                return found;
        }
        return nullptr;
    }
    QQuickItem *sheetBody() const { return findBody(m_window.view().contentItem()); }

    // Opens the sheet the way the grid does and waits until it is open.
    ProgrammeSheetModel *open(const MediaItemPtr &ch, const Programme &p, std::optional<QDateTime> now = {})
    {
        // Each opening gets its own flag, shared with the coroutine below. A run left over from an
        // earlier opening can then only set the earlier flag.
        m_closed = std::make_shared<bool>(false);
        // Stays empty when no `now` is given; tests that leave it out build their programmes
        // around the current time.
        ProgrammeSheetModel::Clock clock;
        if (now)
            clock = [at = *now] { return at; };
        m_window.navigator().setRoute(RouteEnv::of(s_settings, &state()));
        // The lambda captures nothing and takes all it needs as parameters. Parameters are copied
        // into the coroutine's frame, whereas captures would live in the lambda object, which is
        // gone once open() returns while the sheet is still up.
        auto run = [](std::shared_ptr<bool> closed, QQuickItem *context, Navigator *navigator, MediaItemPtr ch,
                      Programme p, ProgrammeSheetModel::Clock clock) -> QCoro::Task<> {
            auto showing = showProgrammeSheet(context, {&state(), s_settings, navigator}, ch, p, {ch}, clock);
            co_await std::move(showing);
            *closed = true;
        };
        // Started without waiting: the task ends only when the sheet has closed, and the test must
        // act on the open sheet in between.
        detach(run(m_closed, m_window.page(), &m_window.navigator(), ch, p, clock), QStringLiteral("sheet in a test"));
        // The body appears while the event loop runs, so it is polled for. After a timeout open()
        // records a failure and returns null, which callers that use the model check with
        // ASSERT_NE.
        EXPECT_TRUE(QTest::qWaitFor([this] { return sheetBody() != nullptr; }));
        QQuickItem *body = sheetBody();
        return body ? qobject_cast<ProgrammeSheetModel *>(body->property("sheet").value<QObject *>()) : nullptr;
    }

    // The object name of the item with keyboard focus, or an empty string when nothing has it.
    [[nodiscard]] QString focusedRow() const
    {
        const QQuickItem *item = m_window.view().activeFocusItem();
        return item ? item->objectName() : QString();
    }

    // Return goes to whichever row has the focus, so check focusedRow() first if it matters which
    // row acts. The result is false if the sheet is still open when the wait times out.
    bool pressFocusedAndWaitClosed()
    {
        QTest::keyClick(&m_window.view(), Qt::Key_Return);
        return QTest::qWaitFor([this] { return *m_closed; });
    }

    // The notice has to match the whole text. It gets ten seconds, twice the usual wait of
    // qWaitFor.
    bool waitForNotice(const QString &text)
    {
        return QTest::qWaitFor([&] { return m_window.notice() == text; }, 10000);
    }

    // Shared by all tests of a suite, so changes to the state or the settings carry over to the
    // next test. googletest runs the suite set-up again for ProgrammeReminderTest, which inherits
    // it, and these are then assigned anew.
    static test::InProcessProvider *s_provider;
    static test::UiAppState *s_ui;
    static SettingsState *s_settings;
    // Mutable so that the const helpers sheetBody() and focusedRow() can use it as a non-const
    // object. Unlike the statics it is new for each test.
    mutable test::StackWindow m_window;
    std::shared_ptr<bool> m_closed = std::make_shared<bool>(false);
};

test::InProcessProvider *ProgrammeSheetTest::s_provider = nullptr;
test::UiAppState *ProgrammeSheetTest::s_ui = nullptr;
SettingsState *ProgrammeSheetTest::s_settings = nullptr;

TEST_F(ProgrammeSheetTest, ShowsWhatFitsTheProgrammesTime)
{
    const QDateTime now = local(2025, 3, 4, 20, 30);
    struct Row {
        SheetRowKind kind;
        QString title, detail;
        // Lets whole vectors be compared, so a missing, extra or reordered row fails as well as a
        // wrong text.
        bool operator==(const Row &) const = default;
    };
    const QString name = channel(0)->name;
    const QString keeps3 = "The provider keeps 3 days of " + name;
    struct Case {
        const char *what;
        int arch;
        Programme programme;
        // Channel, day, times and length in whole minutes, rounded down: 20:00:00 to 20:59:59
        // reads 59 min. A length under one minute is left out, and "on now" is added only while
        // the programme runs.
        QString whenLine;
        std::vector<Row> rows;
        // In each case this is the first of the expected rows.
        QString focused;
    };
    // Time picks the rows: a running programme offers catch-up if the channel has it and then
    // live, a future one the reminder and then live, a past one a single row. For a past one the
    // archive decides. With 3 days kept, 20:00 on the 3rd is still available at 20:30 on the 4th,
    // but the 24th of February is 8 days back, so only the live row is left, with the reason as
    // its detail.
    const Case cases[] = {
        {"on now with catch-up",
         3,
         programme(local(2025, 3, 4, 20, 0), local(2025, 3, 4, 21, 0)),
         name + "  ·  Today  20:00 to 21:00  ·  60 min  ·  on now",
         {{SheetRowKind::catchUp, "Watch from the start", keeps3}, {SheetRowKind::live, "Watch live", ""}},
         "catchUpRow"},
        {"on now without catch-up",
         0,
         programme(local(2025, 3, 4, 20, 0), local(2025, 3, 4, 21, 0)),
         name + "  ·  Today  20:00 to 21:00  ·  60 min  ·  on now",
         {{SheetRowKind::live, "Watch live", ""}},
         "liveRow"},
        {"future",
         3,
         programme(local(2025, 3, 5, 0, 5), local(2025, 3, 5, 0, 50)),
         name + "  ·  Tomorrow  00:05 to 00:50  ·  45 min",
         {{SheetRowKind::reminder, "Remind me", "A notification 5 min before 00:05"},
          {SheetRowKind::live, "Watch " + name + " now", ""}},
         "reminderRow"},
        {"past within a 3-day archive",
         3,
         programme(local(2025, 3, 3, 20, 0), local(2025, 3, 3, 20, 59, 59)),
         name + "  ·  Yesterday  20:00 to 20:59  ·  59 min",
         {{SheetRowKind::catchUp, "Watch from the archive", keeps3}},
         "catchUpRow"},
        {"past within a 1-day archive",
         1,
         programme(local(2025, 3, 4, 18, 0), local(2025, 3, 4, 19, 0)),
         name + "  ·  Today  18:00 to 19:00  ·  60 min",
         {{SheetRowKind::catchUp, "Watch from the archive", "The provider keeps 1 day of " + name}},
         "catchUpRow"},
        {"past without catch-up",
         0,
         programme(local(2025, 3, 4, 18, 0), local(2025, 3, 4, 19, 0)),
         name + "  ·  Today  18:00 to 19:00  ·  60 min",
         {{SheetRowKind::live, "Watch " + name + " now", "This channel has no catch-up"}},
         "liveRow"},
        {"past beyond the archive",
         3,
         programme(local(2025, 2, 24, 18, 0), local(2025, 2, 24, 19, 0)),
         name + "  ·  Mon 24/2  18:00 to 19:00  ·  60 min",
         {{SheetRowKind::live, "Watch " + name + " now", "This programme is older than the 3 days the provider keeps"}},
         "liveRow"},
        {"under a minute",
         0,
         programme(local(2025, 3, 4, 22, 0), local(2025, 3, 4, 22, 0, 59)),
         name + "  ·  Today  22:00 to 22:00",
         {{SheetRowKind::reminder, "Remind me", "A notification 5 min before 22:00"},
          {SheetRowKind::live, "Watch " + name + " now", ""}},
         "reminderRow"},
        {"start and stop equal",
         0,
         programme(local(2025, 3, 4, 22, 0), local(2025, 3, 4, 22, 0)),
         name + "  ·  Today  22:00 to 22:00",
         {{SheetRowKind::reminder, "Remind me", "A notification 5 min before 22:00"},
          {SheetRowKind::live, "Watch " + name + " now", ""}},
         "reminderRow"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProgrammeSheetModel *sheet = open(channel(c.arch), c.programme, now);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->whenLine(), c.whenLine);
        std::vector<Row> rows;
        for (const SheetRow &row : sheet->rows())
            rows.push_back({row.kind, row.title, row.detail});
        EXPECT_EQ(rows, c.rows);
        // Focus may arrive after the body has become visible, so it is polled; the failure message
        // shows what had it instead.
        EXPECT_TRUE(QTest::qWaitFor([&] { return focusedRow() == c.focused; }, 2000)) << focusedRow().toStdString();
        EXPECT_EQ(sheet->description(), "The guide has no description for this programme.");
        // The sheet has to be fully closed before the next case, or findBody() could return the
        // old body and its model.
        QTest::keyClick(&m_window.view(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([this] { return *m_closed; }));
    }
}

TEST_F(ProgrammeSheetTest, TwelveHourClockAndDescription)
{
    // Set before the sheet opens. The times below lie after noon, so 13:30 has to come out as 1:30
    // PM in both the heading and the reminder's detail.
    s_settings->set(QStringLiteral("use24h"), false);
    ProgrammeSheetModel *sheet =
        open(channel(0), programme(local(2025, 3, 4, 13, 30), local(2025, 3, 4, 14, 0), QStringLiteral("Headlines.")),
             local(2025, 3, 4, 9, 0));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->whenLine(), channel(0)->name + "  ·  Today  1:30 PM to 2:00 PM  ·  30 min");
    EXPECT_EQ(sheet->reminderDetail(), "A notification 5 min before 1:30 PM");
    EXPECT_EQ(sheet->description(), "Headlines.");
    EXPECT_TRUE(sheet->hasDescription());
    // Puts back the suite's setting, which outlives this test.
    s_settings->set(QStringLiteral("use24h"), true);
    QTest::keyClick(&m_window.view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return *m_closed; }));
}

TEST_F(ProgrammeSheetTest, RowsThatStartSomethingCloseTheSheetAndRouteFromItsContext)
{
    // No clock is injected here, so the programme is laid around the real time: ten minutes on
    // either side keep it on now however slowly the test runs.
    const QDateTime now = QDateTime::currentDateTime();
    // On now on a channel with catch-up: "Watch from the start" plays the programme from its start.
    open(channel(3), programme(now.addSecs(-600), now.addSecs(600)));
    ASSERT_EQ(focusedRow(), "catchUpRow");
    ASSERT_TRUE(pressFocusedAndWaitClosed());
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window.depth() == 2; }));
    EXPECT_EQ(m_window.topPage(), "PlayerScreen");
}

// The reminder row over the desktop notifications plug-in on a private bus.
class ProgrammeReminderTest : public ProgrammeSheetTest
{
protected:
    void SetUp() override
    {
        ProgrammeSheetTest::SetUp();
        ASSERT_TRUE(m_session.start()) << m_session.error().toStdString();
        // Two named connections to the same private bus, one for the plug-in and one for the
        // notification server, so the two talk over the bus as separate clients.
        m_client =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_session.address(), "sheet-client"));
        m_serverBus =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_session.address(), "sheet-server"));
        ASSERT_TRUE(m_client->isConnected());
    }

    void TearDown() override
    {
        // The reminder book belongs to the app state the whole suite shares. A notifier left
        // attached would outlive this test's bus.
        state().reminderBook().attachNotifier(nullptr);
        m_plugin.reset();
        m_server.reset();
        m_client.reset();
        m_serverBus.reset();
        // Qt keeps a named connection until it is disconnected by name, even when the
        // QDBusConnection objects are gone. Left in place, the next test's connectToBus would get
        // this old connection instead of one to its own bus.
        QDBusConnection::disconnectFromBus("sheet-client");
        QDBusConnection::disconnectFromBus("sheet-server");
    }

    // A test that wants notifications has to have its server on the bus before calling this,
    // because the notifier is initialised here, before the book gets it.
    void attach()
    {
        m_plugin = std::make_shared<DesktopNotifications>(*m_client);
        auto notifier = std::make_shared<LocalReminderNotifier>(m_plugin, [](const QString &) {});
        (void)test::awaitTask(notifier->init());
        state().reminderBook().attachNotifier(notifier);
    }

    test::PrivateDbusSession m_session;
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<QDBusConnection> m_serverBus;
    // Stays null in the test that needs a bus without a notification service.
    std::unique_ptr<test::TestNotificationServer> m_server;
    std::shared_ptr<DesktopNotifications> m_plugin;
};

TEST_F(ProgrammeReminderTest, SetsAndRemovesAReminder)
{
    m_server = std::make_unique<test::TestNotificationServer>(*m_serverBus);
    ASSERT_TRUE(m_server->start());
    // start() and the name becoming visible on the bus are separate steps; attaching in between
    // could find no service.
    ASSERT_TRUE(m_session.waitForName("org.freedesktop.Notifications"));
    attach();
    const MediaItemPtr ch = channel(0);
    // Two hours ahead, so the notification time, 5 min before the start, is still well in the
    // future.
    const QDateTime start = QDateTime::currentDateTime().addSecs(qint64{2} * 3600);
    const Programme later = programme(start, start.addSecs(1800));

    ProgrammeSheetModel *sheet = open(ch, later);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(focusedRow(), "reminderRow");
    EXPECT_EQ(sheet->reminderTitle(), "Remind me");
    ASSERT_TRUE(pressFocusedAndWaitClosed());
    ASSERT_TRUE(waitForNotice("Reminder set for " + fmtTime(start, true)));
    EXPECT_TRUE(state().reminderBook().has(*ch, later));

    // A second opening of the same channel and programme gets its reminder state from the book, so
    // the same row now offers the removal and the same key press carries it out.
    sheet = open(ch, later);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->reminderSet());
    EXPECT_EQ(sheet->reminderTitle(), "Remove the reminder");
    EXPECT_EQ(sheet->reminderDetail(), "You will be told 5 min before it starts");
    ASSERT_TRUE(pressFocusedAndWaitClosed());
    ASSERT_TRUE(waitForNotice("Reminder removed"));
    EXPECT_FALSE(state().reminderBook().has(*ch, later));
}

TEST_F(ProgrammeReminderTest, WithoutNotificationsTheReminderStaysInTheApp)
{
    attach(); // nobody owns the notifications service on this bus
    const MediaItemPtr ch = channel(0);
    const QDateTime start = QDateTime::currentDateTime().addSecs(qint64{3} * 3600);
    const Programme later = programme(start, start.addSecs(1800));
    open(ch, later);
    ASSERT_TRUE(pressFocusedAndWaitClosed());
    ASSERT_TRUE(waitForNotice("Reminder set. It shows in the app while it is open (allow notifications to get it "
                              "when it is closed)"));
    EXPECT_TRUE(state().reminderBook().has(*ch, later));
    // Takes the reminder out again, because the app state is shared with the other tests of the
    // suite.
    test::awaitTask(state().reminderBook().remove(state().lists().reminders().back()));

    // Opened an hour before it started, pressed after: the state refuses it.
    const QDateTime began = QDateTime::currentDateTime().addSecs(-60);
    const Programme started = programme(began, began.addSecs(1800));
    // Only the sheet gets the injected clock. It believes the start is an hour away and offers the
    // reminder row, while the state finds a start one minute in the past.
    open(ch, started, began.addSecs(-3600));
    EXPECT_EQ(focusedRow(), "reminderRow");
    ASSERT_TRUE(pressFocusedAndWaitClosed());
    ASSERT_TRUE(waitForNotice("That programme has already started"));
    EXPECT_FALSE(state().reminderBook().has(*ch, started));
}

} // namespace
