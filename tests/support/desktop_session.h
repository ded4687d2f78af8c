#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace brintle::test {

// A desktop of the test's own for driving a real program as a user would: a private X display
// (Xvfb) with a window manager (openbox) on it, so that the program's window is focused and the
// keys typed through XTEST (xdotool) reach it. Pictures of the window and its close (the window
// manager's close button: WM_DELETE_WINDOW) go through xwin. Everything stops with the object.
class DesktopSession
{
public:
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    // Starts the display and the window manager; false, with the reason in error(), when either
    // does not come up.
    bool start(QSize screen = QSize(1600, 1000));
    // ":N", once started.
    [[nodiscard]] QString display() const { return m_display; }
    [[nodiscard]] QString error() const { return m_error; }

    // Starts `program` on the display with `env` and waits for its window titled `title`, then
    // makes it the active window. Its error output is kept as its log.
    bool launch(const QString &program, QProcessEnvironment env, const QString &title, int timeoutMs = 120000);
    [[nodiscard]] QProcess &program() { return *m_program; }
    [[nodiscard]] QString window() const { return m_window; }

    // Presses keys one after another, by their X names ("Return", "Tab", "shift+Tab", "Down").
    bool keys(const QStringList &names, int delayMs = 150);
    // Types text into the focused window.
    bool type(const QString &text);
    // The window's picture now; a null image when it cannot be read.
    [[nodiscard]] QImage shot() const;
    // Asks the window to close as the window manager does and waits for the program to end.
    bool close(int timeoutMs = 60000);

    // The lines the program has written to its error output so far.
    [[nodiscard]] const QStringList &log();
    // Waits for a line from index `from` on that `match` accepts; the line, or an empty text
    // when none came within the limit.
    QString waitForLine(const std::function<bool(const QString &)> &match, int timeoutMs, qsizetype from = 0);

private:
    // Takes in what the program wrote since.
    void collect();
    // Runs a helper on the display to its end; its output, or none when it failed.
    [[nodiscard]] std::optional<QString> run(const QString &program, const QStringList &arguments,
                                             int timeoutMs = 30000) const;

    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_program;
    QString m_display;
    QString m_window;
    QString m_error;
    QByteArray m_pending;
    QStringList m_log;
};

} // namespace brintle::test
