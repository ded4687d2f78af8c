/*
 * Runs Xvfb, openbox and the program under test as child processes, and drives the program through
 * short-lived xdotool and xwin helpers. start() has to succeed before launch(), because it sets
 * the m_display that later children get as DISPLAY. launch() then finds the m_window that shot()
 * and close() work on. The program's error output passes through collect(), which cuts it into
 * lines for log() and waitForLine(). Waiting is done in blocking calls against deadlines, so no
 * event loop is needed.
 */
#include "desktop_session.h"

#include "program_run.h"

#include <QDeadlineTimer>
#include <QTemporaryFile>

namespace brintle::test {

namespace {

// The window manager's startup command echoes this text, and start() takes its arrival on standard
// output as the sign of readiness.
constexpr const char *kReady = "brintle-window-manager-ready";

// Asks the process to end, gives it five seconds, then kills it. The second wait lets QProcess see
// the end before it is destroyed. A null or finished process is left alone, so this also serves a
// session whose start() failed halfway.
void stop(std::unique_ptr<QProcess> &process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

// Reads from `process` until `done` holds for what came so far, the process ends or the time is up.
bool readUntil(QProcess &process, const std::function<bool(const QByteArray &)> &done, QByteArray &out, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Testing the output before the state lets text that arrived just before the process ended
    // still count.
    while (!done(out)) {
        if (process.state() != QProcess::Running || deadline.hasExpired())
            return false;
        // The short wait bounds how late an expired deadline is noticed; its result doesn't
        // matter, as the loop checks everything again.
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    return true;
}

} // namespace

DesktopSession::DesktopSession() = default;

DesktopSession::~DesktopSession()
{
    // Clients go before the server: with Xvfb gone first, the program and the window manager would
    // lose their display while still running.
    stop(m_program);
    stop(m_windowManager);
    stop(m_xvfb);
}

bool DesktopSession::start(QSize screen)
{
    // The server picks a free display itself and names it on the descriptor given: its output.
    m_xvfb = std::make_unique<QProcess>();
    m_xvfb->setProcessChannelMode(QProcess::SeparateChannels);
    m_xvfb->setStandardErrorFile(QProcess::nullDevice());
    m_xvfb->start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
    QByteArray out;
    // The newline marks the number as complete. Without it, the first part of "12\n" could be read
    // as display 1.
    if (!m_xvfb->waitForStarted(10000)
        || !readUntil(*m_xvfb, [](const QByteArray &text) { return text.contains('\n'); }, out, 30000)) {
        m_error = QStringLiteral("Xvfb did not name its display: ") + m_xvfb->errorString();
        return false;
    }
    // An output of "12\n" becomes ":12".
    m_display = QLatin1Char(':') + QString::fromLatin1(out.trimmed());

    m_windowManager = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // What it keeps of its own goes to the session's folder, not the user's.
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    m_windowManager->setProcessEnvironment(env);
    m_windowManager->setProcessChannelMode(QProcess::SeparateChannels);
    m_windowManager->setStandardErrorFile(QProcess::nullDevice());
    // It runs the start command once it manages the screen.
    m_windowManager->start(
        QStringLiteral("openbox"),
        {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("echo ") + QLatin1String(kReady)});
    // The buffer still holds Xvfb's display number, which must not count as window manager output.
    out.clear();
    if (!m_windowManager->waitForStarted(10000)
        || !readUntil(*m_windowManager, [](const QByteArray &text) { return text.contains(kReady); }, out, 30000)) {
        m_error = QStringLiteral("openbox did not start on ") + m_display + QStringLiteral(": ")
            + m_windowManager->errorString();
        return false;
    }
    return true;
}

std::optional<QString> DesktopSession::run(const QString &program, const QStringList &arguments, int timeoutMs) const
{
    // An empty text is a success without output; a helper that times out, crashes or exits with a
    // nonzero code gives nullopt. keys() and type() rely on that difference through has_value().
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool DesktopSession::launch(const QString &program, QProcessEnvironment env, const QString &title, int timeoutMs)
{
    // Set after the caller's values, so these two win: the program draws on the private display
    // even when the tests run inside a Wayland session.
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(env);
    m_program->setProcessChannelMode(QProcess::SeparateChannels);
    m_program->setStandardOutputFile(QProcess::nullDevice());
    // waitForReadyRead() watches only the current read channel, so collect() and waitForLine()
    // depend on this being standard error.
    m_program->setReadChannel(QProcess::StandardError);
    m_program->start(program, {});
    if (!m_program->waitForStarted(30000)) {
        m_error = QStringLiteral("cannot start ") + program + QStringLiteral(": ") + m_program->errorString();
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    // Each pass runs the finder once. A failed helper counts as an empty result and is tried again
    // until the program ends or the time is up.
    while (m_window.isEmpty()) {
        if (m_program->state() != QProcess::Running || deadline.hasExpired()) {
            m_error = QStringLiteral("no window titled \"%1\" came up").arg(title);
            return false;
        }
        // Keeps the error pipe drained, as a program that fills it would block before showing its
        // window.
        collect();
        m_window = run(builtProgram(QStringLiteral("xwin")),
                       {QStringLiteral("find"), title, QStringLiteral("1"), QString::number(m_program->processId())})
                       .value_or(QString());
    }
    // The window manager focuses a new window by itself; asking makes sure it has happened.
    (void)run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
    return true;
}

bool DesktopSession::keys(const QStringList &names, int delayMs)
{
    return run(QStringLiteral("xdotool"),
               QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(delayMs)} + names)
        .has_value();
}

bool DesktopSession::type(const QString &text)
{
    // The "--" ends xdotool's options, so text that begins with a dash is typed and not parsed.
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("--"), text})
        .has_value();
}

QImage DesktopSession::shot() const
{
    if (m_window.isEmpty())
        return {};
    QTemporaryFile file(QStringLiteral("XXXXXX.ppm"));
    if (!file.open())
        return {};
    // Closing keeps the file and its name until `file` is destroyed, so xwin can write there and
    // QImage can read it back.
    file.close();
    if (!run(builtProgram(QStringLiteral("xwin")), {QStringLiteral("shot"), m_window, file.fileName()}))
        return {};
    return QImage(file.fileName(), "PPM");
}

bool DesktopSession::close(int timeoutMs)
{
    if (!m_program || m_program->state() == QProcess::NotRunning)
        return false;
    if (!run(builtProgram(QStringLiteral("xwin")), {QStringLiteral("close"), m_window}))
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    while (m_program->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        m_program->waitForFinished(100);
        // Reading during the wait keeps a program that logs a lot while shutting down from
        // blocking on a full pipe.
        collect();
    }
    collect();
    // True says only that the program has ended; its exit code is left to the caller, through
    // program().
    return m_program->state() == QProcess::NotRunning;
}

const QStringList &DesktopSession::log()
{
    collect();
    return m_log;
}

void DesktopSession::collect()
{
    if (m_program) {
        // Without an event loop the pipe is read only when asked.
        while (m_program->state() == QProcess::Running && m_program->waitForReadyRead(0)) {}
        m_pending += m_program->readAllStandardError();
        qsizetype end = 0;
        // Splits bytes before decoding, so a UTF-8 character cut between two reads stays whole.
        // From "ab\ncd" the line "ab" is logged and "cd" waits in m_pending for its newline.
        while ((end = m_pending.indexOf('\n')) >= 0) {
            m_log.append(QString::fromUtf8(m_pending.left(end)));
            m_pending.remove(0, end + 1);
        }
    }
}

QString DesktopSession::waitForLine(const std::function<bool(const QString &)> &match, int timeoutMs, qsizetype from)
{
    // The lines are searched before the deadline is checked, so even a limit of 0 looks once at
    // what is there. Passing an earlier log().size() as `from` skips the lines logged before that
    // moment.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QStringList &lines = log();
        for (qsizetype i = std::max<qsizetype>(from, 0); i < lines.size(); ++i) {
            if (match(lines.at(i)))
                return lines.at(i);
        }
        if (deadline.hasExpired() || !m_program || m_program->state() != QProcess::Running)
            return {};
        m_program->waitForReadyRead(100);
    }
}

} // namespace brintle::test
