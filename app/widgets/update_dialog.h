#pragma once

// moc takes its predefined macros from the compiler in GNU mode, where "linux" is 1 and the
// update target's enumerator would not parse; it needs none of these types.
#ifndef Q_MOC_RUN
#include "services/update/self_update.h"
#include "services/update/update_check.h"
#include "services/update/update_download.h"
#endif

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

class QQuickItem;

namespace brintle {

// The release notes as the dialog shows them: markdown links as their labels, emphasis and
// heading marks gone, at most one blank line in a row, and at most 900 characters (then "…").
[[nodiscard]] QString plainNotes(const QString &notes);

// Where an update goes and how it is fetched and installed; the defaults are this program's own.
struct UpdateSetup {
    // None: this installation is not updated from inside the app.
    std::optional<UpdateTarget> target = currentUpdateTarget();
    UpdateDownloadOptions download;
    InstallOptions install;
    // Empty: SelfUpdate::downloadDir().
    QString folder;
};

// The update dialog's behaviour: its phase, what the phase shows, which buttons it has and what
// they do, over the check's release. One attempt downloads the release's archive for the
// target, verifies it and hands it to the installer, which ends the application. Closing the
// dialog stops nothing: a running download finishes and its file stays, but nothing is
// installed. UpdateDialog.qml draws it.
class UpdateController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by showUpdateDialog")
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged FINAL)
    Q_PROPERTY(QString version READ version CONSTANT FINAL)
    Q_PROPERTY(QString runningVersion READ runningVersion CONSTANT FINAL)
    Q_PROPERTY(QString notes READ notes CONSTANT FINAL)
    // "Version … is available", and the phase's text; both in the interface's language.
    Q_PROPERTY(QString title READ title NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString message READ message NOTIFY textsChanged FINAL)
    // What the phase shows besides its text: the notes, the progress, the spinner.
    Q_PROPERTY(bool showsNotes READ showsNotes NOTIFY phaseChanged FINAL)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY phaseChanged FINAL)
    Q_PROPERTY(bool busy READ busy NOTIFY phaseChanged FINAL)
    // The buttons of the phase, left to right: "later", "updateNow", "cancel", "close", "tryAgain".
    Q_PROPERTY(QStringList buttons READ buttons NOTIFY phaseChanged FINAL)
    // The one of them that has the focus when the phase is shown; empty when there is none.
    Q_PROPERTY(QString firstButton READ firstButton NOTIFY phaseChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY phaseChanged FINAL)
    Q_PROPERTY(qint64 received READ received NOTIFY progressChanged FINAL)
    Q_PROPERTY(qint64 expected READ expected NOTIFY progressChanged FINAL)
    // Whether the share of the expected bytes is known (the bar shows it), and that share.
    Q_PROPERTY(bool determinate READ determinate NOTIFY progressChanged FINAL)
    Q_PROPERTY(double fraction READ fraction NOTIFY progressChanged FINAL)
    // "5.0 of 10.0 MB", or "12.5 MB" without an expected size; composed, so never translated.
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged FINAL)

public:
    // Capitalised, as QML reads them (UpdateController.Ready).
    enum class Phase : std::uint8_t { Ready, Downloading, Installing, Failed, Unsupported };
    Q_ENUM(Phase)

    UpdateController(UpdateInfo info, QString runningVersion, UpdateSetup setup = {}, QObject *parent = nullptr);

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] const QString &version() const { return m_info.version; }
    [[nodiscard]] const QString &runningVersion() const { return m_runningVersion; }
    [[nodiscard]] const QString &notes() const { return m_notes; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString message() const;
    [[nodiscard]] bool showsNotes() const { return m_phase == Phase::Ready && !m_notes.isEmpty(); }
    [[nodiscard]] bool showsProgress() const { return m_phase == Phase::Downloading; }
    [[nodiscard]] bool busy() const { return m_phase == Phase::Installing; }
    [[nodiscard]] QStringList buttons() const;
    [[nodiscard]] QString firstButton() const;
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] qint64 received() const { return m_received; }
    [[nodiscard]] qint64 expected() const { return m_expected; }
    [[nodiscard]] bool determinate() const { return m_expected >= 1; }
    [[nodiscard]] double fraction() const;
    [[nodiscard]] QString progressText() const;

    // A byte count in megabytes with one decimal.
    [[nodiscard]] static QString _mb(qint64 bytes);

    // A button of the phase was pressed; a button the phase does not show does nothing.
    Q_INVOKABLE void press(const QString &button);
    // The dialog has closed: from now on an attempt ends quietly after its download.
    Q_INVOKABLE void dialogClosed();

Q_SIGNALS:
    void phaseChanged();
    void textsChanged();
    void progressChanged();
    // The dialog should close: "Later", "Close", or a cancelled download.
    void closeRequested();

private:
    // One attempt: download, verify, install. Without a target it does nothing.
    void _go();
    QCoro::Task<> attempt();
    void showProgress(qint64 received, qint64 expected);
    void setPhase(Phase phase);
    void fail(const QString &error);

    UpdateInfo m_info;
    QString m_runningVersion;
    UpdateSetup m_setup;
    QString m_notes;
    Phase m_phase;
    QString m_error;
    qint64 m_received = 0;
    qint64 m_expected = 0;
    // One for the dialog's life: once pressed, every download it started stops.
    UpdateCancel m_cancel;
    bool m_open = true;
};

// Opens the update dialog for `info`, the release the check found, over the window of
// `context`: modal, and a click outside does not close it. Completes once it has closed.
QCoro::Task<> showUpdateDialog(QQuickItem *context, UpdateInfo info, QString runningVersion, UpdateSetup setup = {});

} // namespace brintle
