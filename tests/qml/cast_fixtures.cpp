/*
 * Runs the cast sheet against a fake receiver, with the device search held open until the test
 * ends it. The search coroutine waits for searchEnds; finishSearch and failSearch store the
 * outcome in m_count or m_failure first and then emit that signal. open shows the sheet from a
 * detached coroutine and reports through m_started, m_closed and the changed signal.
 */
#include "cast_fixtures.h"

#include "platform/json_preferences_store.h"
#include "services/cast/cast_trust.h"
#include "services/diagnostics/detach.h"
#include "widgets/cast_sheet.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

using namespace std::chrono_literals;

CastSheetFixture::CastSheetFixture(QObject *parent) : QObject(parent)
{
    // Long enough that a tap made just after "Connecting..." shows still finds the rows held on a
    // loaded machine; the test waits for the error beyond it.
    m_cast.setTimings(brintle::CastTimings{2500ms, 4000ms});
    m_cast.setSearch([this]() -> QCoro::Task<std::vector<brintle::CastDevice>> {
        // The signal is not remembered: a finishSearch or failSearch made before a search waits
        // here does not end that later search.
        co_await qCoro(this, &CastSheetFixture::searchEnds);
        if (!m_failure.isEmpty())
            throw std::runtime_error(m_failure.toStdString());
        std::vector<brintle::CastDevice> devices{
            m_receiver.device(),
            brintle::CastDevice{QStringLiteral("TV-2"), QStringLiteral("Bedroom TV"), QStringLiteral("192.0.2.7"),
                                8009},
        };
        // A count of 0 leaves no device, 1 just the fake receiver, 2 both. Keep it in that range:
        // 3 would append a default-made device, and a negative count turns into a huge size.
        devices.resize(static_cast<size_t>(m_count));
        co_return devices;
    });
}

CastSheetFixture::~CastSheetFixture()
{
    Q_EMIT searchEnds();
}

void CastSheetFixture::open(QQuickItem *context)
{
    m_started = false;
    m_closed = false;
    Q_EMIT changed();
    auto started = [this](brintle::CastSheetModel &sheet) {
        m_started = true;
        Q_EMIT changed();
        sheet.close();
    };
    // Captures nothing and takes all it needs as parameters: those are copied into the coroutine's
    // frame, while captures would die with this lambda when open returns.
    auto showing = [](QPointer<CastSheetFixture> self, QQuickItem *on, brintle::CastSheetModel::StartedAction action,
                      brintle::CastController *cast) -> QCoro::Task<> {
        co_await brintle::showCastSheet(on, false, std::move(action), {}, QStringLiteral("The Long Test Film"),
                                        QStringLiteral("http://provider.test/movie/u/p/5.mkv"), cast);
        // The test may end, and its fixture go, while a sheet is still open.
        if (!self)
            co_return;
        self->m_closed = true;
        Q_EMIT self->changed();
    };
    brintle::detach(showing(this, context, std::move(started), &m_cast), QStringLiteral("cast sheet fixture"));
}

void CastSheetFixture::finishSearch(int count)
{
    // A text left from an earlier failSearch would make this search throw too.
    m_failure.clear();
    m_count = count;
    Q_EMIT searchEnds();
}

void CastSheetFixture::failSearch(const QString &text)
{
    m_failure = text;
    Q_EMIT searchEnds();
}

void CastSheetFixture::keepTrust()
{
    auto prefs = std::make_shared<brintle::JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
    prefs->open();
    m_cast.setTrust(std::make_shared<brintle::CastTrust>(prefs));
}

int CastSheetFixture::received(const QString &type) const
{
    return static_cast<int>(m_receiver.ofType(type).size());
}
