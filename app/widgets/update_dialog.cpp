/*
 * Holds the state behind the update dialog and runs the update itself. A press that fits the
 * current phase starts a coroutine, which moves the phase through Downloading to Installing, or to
 * Failed, from where another attempt can start. Texts and buttons are worked out from the phase at
 * each read, so the phase changes through setPhase, whose signal makes QML read them again. The
 * coroutine can outlive the controller, so after its first wait it works on local copies and
 * checks that the dialog is still open before touching members.
 */
#include "widgets/update_dialog.h"

#include "controls/popup_layer.h"
#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"

#include <QPointer>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace brintle {

namespace {

// Counted in UTF-16 units, before the ellipsis is added.
constexpr qsizetype kNotesLimit = 900;

const QString kLater = QStringLiteral("later");
const QString kUpdateNow = QStringLiteral("updateNow");
const QString kCancel = QStringLiteral("cancel");
const QString kClose = QStringLiteral("close");
const QString kTryAgain = QStringLiteral("tryAgain");

} // namespace

QString plainNotes(const QString &notes)
{
    static const QRegularExpression link(QStringLiteral(R"(\[([^\]]+)\]\(([^)]+)\))"));
    static const QRegularExpression marks(QStringLiteral("[*_`#]+"));
    static const QRegularExpression blankLines(QStringLiteral("\n{3,}"));
    QString text = notes;
    // Has to come before the blank line pass: in "a\r\n\r\n\r\nb" no three "\n" stand together
    // until each "\r" is gone.
    text.remove(QLatin1Char('\r'));
    text.replace(link, QStringLiteral("\\1"));
    text.remove(marks);
    // Runs after the marks are removed, because that can create new gaps: "a\n\n***\n\nb" becomes
    // four newlines in a row, cut here to two.
    text.replace(blankLines, QStringLiteral("\n\n"));
    text = text.trimmed();
    if (text.size() <= kNotesLimit)
        return text;
    // Space left at the cut is dropped so that the ellipsis follows a visible character.
    QString cut = text.left(kNotesLimit);
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut + QStringLiteral("…");
}

// The notes and the phase are read from m_info and m_setup, not from the moved parameters. This
// relies on the header declaring those two members first, since members are initialised in
// declaration order.
UpdateController::UpdateController(UpdateInfo info, QString runningVersion, UpdateSetup setup, QObject *parent)
    : QObject(parent),
      m_info(std::move(info)),
      m_runningVersion(std::move(runningVersion)),
      m_setup(std::move(setup)),
      m_notes(plainNotes(m_info.notes)),
      m_phase(m_setup.target ? Phase::Ready : Phase::Unsupported)
{
    // Title and message notify through textsChanged alone, so both a new phase and a new language
    // have to raise it.
    connect(this, &UpdateController::phaseChanged, this, &UpdateController::textsChanged);
    connect(L10n::instance(), &L10n::changed, this, &UpdateController::textsChanged);
}

QString UpdateController::title() const
{
    return trf(QStringLiteral("Version {version} is available"), {{QStringLiteral("version"), m_info.version}});
}

QString UpdateController::message() const
{
    switch (m_phase) {
    case Phase::Ready:
        return trf(QStringLiteral("You have {version}. The update is downloaded and installed here, without opening a "
                                  "browser."),
                   {{QStringLiteral("version"), m_runningVersion}});
    case Phase::Downloading:
        return trf(QStringLiteral("Downloading {version}"), {{QStringLiteral("version"), m_info.version}});
    case Phase::Installing:
        return brintle::tr(QStringLiteral("Installing. Brintle closes and opens again by itself."));
    case Phase::Failed:
        return brintle::tr(QStringLiteral("The update did not install.")) + QLatin1Char('\n') + m_error;
    case Phase::Unsupported:
        break;
    }
    return brintle::tr(QStringLiteral("This version of Brintle is updated by whatever installed it (the web page "
                                      "itself, or the App Store / TestFlight on Apple devices), not from inside the "
                                      "app."));
}

QStringList UpdateController::buttons() const
{
    switch (m_phase) {
    case Phase::Ready:
        return {kLater, kUpdateNow};
    case Phase::Downloading:
        return {kCancel};
    case Phase::Installing:
        // The application ends by itself once the installer runs.
        return {};
    case Phase::Failed:
        return {kClose, kTryAgain};
    case Phase::Unsupported:
        return {kClose};
    }
    return {};
}

// Has to name one of buttons() for the same phase, so the two switches change together. After a
// failure the focus is on closing, not on trying again.
QString UpdateController::firstButton() const
{
    switch (m_phase) {
    case Phase::Ready:
        return kUpdateNow;
    case Phase::Downloading:
        return kCancel;
    case Phase::Installing:
        return {};
    case Phase::Failed:
    case Phase::Unsupported:
        return kClose;
    }
    return {};
}

// Capped because more bytes may arrive than were announced: 12 received of 10 expected gives 1.0,
// not 1.2. The determinate() check also prevents a division by zero.
double UpdateController::fraction() const
{
    return determinate() ? std::min(1.0, double(m_received) / double(m_expected)) : 0.0;
}

// Divides by 1024 * 1024, so 5242880 bytes read "5.0".
QString UpdateController::_mb(qint64 bytes)
{
    return QString::number(double(bytes) / 1048576.0, 'f', 1);
}

QString UpdateController::progressText() const
{
    if (!determinate())
        return _mb(m_received) + QStringLiteral(" MB");
    return _mb(m_received) + QStringLiteral(" of ") + _mb(m_expected) + QStringLiteral(" MB");
}

// The check against buttons() drops a second "updateNow" that arrives once the phase is
// Downloading, so a double press starts one attempt. Cancelling leaves the phase alone: the dialog
// is asked to close when the attempt catches UpdateCancelled.
void UpdateController::press(const QString &button)
{
    if (!buttons().contains(button))
        return;
    if (button == kLater || button == kClose)
        Q_EMIT closeRequested();
    else if (button == kUpdateNow || button == kTryAgain)
        _go();
    else if (button == kCancel)
        m_cancel.cancel();
}

// The controller may still exist after the dialog has closed, so a live pointer alone does not
// tell an attempt that it may go on.
void UpdateController::dialogClosed()
{
    m_open = false;
}

// attempt() dereferences the target without checking it, so this test has to stay in front.
void UpdateController::_go()
{
    if (!m_setup.target)
        return;
    detach(attempt(), QStringLiteral("update attempt"));
}

QCoro::Task<> UpdateController::attempt()
{
    const QPointer<UpdateController> self(this);
    // Everything the attempt needs after its first wait: the dialog may be gone by then.
    const UpdateTarget target = *m_setup.target;
    const UpdateSetup setup = m_setup;
    const UpdateCancel cancel = m_cancel;
    // Cleared before the phase changes, since the error property is announced by phaseChanged; a
    // retry thus starts without the old message and byte counts.
    m_error.clear();
    m_received = 0;
    m_expected = 0;
    setPhase(Phase::Downloading);
    Q_EMIT progressChanged();
    const auto open = [self] { return self && self->m_open; };
    try {
        const std::optional<UpdatePick> pick = pickAsset(m_info.assets, target);
        // Thrown inside the try block so that a missing download ends in the Failed phase like any
        // other error.
        if (!pick)
            throw std::runtime_error(
                brintle::tr(QStringLiteral("This release has no download for this device yet.")).toStdString());
        const QString folder = setup.folder.isEmpty() ? SelfUpdate::downloadDir() : setup.folder;
        // Captures the guard instead of `this`, as the download may report progress after the
        // controller is gone.
        auto progress = [self, open](qint64 received, qint64 expected) {
            if (open())
                self->showProgress(received, expected);
        };
        QCoro::Task<QString> downloading = downloadUpdate(*pick, cancel, folder, std::move(progress), setup.download);
        // From this wait on, members are reached through `self`, and only after open() has
        // returned true.
        const QString file = co_await std::move(downloading);
        // Closed meanwhile: the verified file stays for a later attempt, and nothing is installed.
        if (!open())
            co_return;
        // The last check of open() before installing is the one above: closing the dialog during
        // the installation does not stop it.
        self->setPhase(Phase::Installing);
        QCoro::Task<> installing = SelfUpdate::install(file, pick->archive, target, setup.install);
        co_await std::move(installing);
    } catch (const UpdateCancelled &) {
        if (open())
            Q_EMIT self->closeRequested();
    } catch (const std::exception &error) {
        if (open())
            self->fail(QString::fromUtf8(error.what()));
    }
}

// Repeated figures raise no signal, so the bar is not redrawn for nothing.
void UpdateController::showProgress(qint64 received, qint64 expected)
{
    if (received == m_received && expected == m_expected)
        return;
    m_received = received;
    m_expected = expected;
    Q_EMIT progressChanged();
}

void UpdateController::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

// Shows the message without its first "Exception: ", so "Exception: disk full" reads "disk full".
// The sizeof counts the terminating null, hence the minus one: 12 - 1 = 11 characters.
void UpdateController::fail(const QString &error)
{
    QString text = error;
    const qsizetype prefix = text.indexOf(QLatin1String("Exception: "));
    if (prefix >= 0)
        text.remove(prefix, qsizetype(sizeof("Exception: ") - 1));
    // Set before the phase, which announces it.
    m_error = text;
    setPhase(Phase::Failed);
}

QCoro::Task<> showUpdateDialog(QQuickItem *context, UpdateInfo info, QString runningVersion, UpdateSetup setup)
{
    auto controller = std::make_unique<UpdateController>(std::move(info), std::move(runningVersion), std::move(setup));
    QVariantMap properties;
    // The plain pointer is taken before ownership moves to the popup; moving a unique_ptr leaves
    // the object where it is, so the pointer stays valid.
    properties.insert(QStringLiteral("controller"), QVariant::fromValue(static_cast<QObject *>(controller.get())));
    auto opening = openPopup(context, Popup::Kind::Update, std::move(properties), std::move(controller));
    co_await std::move(opening);
}

} // namespace brintle
