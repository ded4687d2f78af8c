/*
 * Downloads and merges the guides of a library's addresses, and looks up a channel's programmes in
 * the result. A load is a coroutine that can be overtaken by reset or by the destruction of the
 * book, so after each wait it checks whether it still counts before it touches a member. The
 * outcome is put in place in one step at the end: either a new guide with its day, or an error
 * beside the old guide.
 */
#include "state/guide_book.h"

#include "services/catalog/channel_edits.h"
#include "services/net/net_config.h"
#include "services/provider/provider_error.h"
#include "services/provider/provider_url.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent>

#include <string>
#include <vector>

namespace brintle {

namespace {

QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return friendlyError(e);
    } catch (...) {
        return friendlyError(QStringLiteral("Unknown error"));
    }
}

// The client is taken by reference and must outlive the task; the other arguments are copies held
// by the coroutine itself. Any status but 200 is a failure, other 2xx codes included.
QCoro::Task<XmltvDataPtr> fetchGuide(HttpClient &http, HttpRequest request, HttpCancel cancel, XmltvWindow window)
{
    auto sending = http.send(std::move(request), std::move(cancel));
    HttpResponse response = co_await std::move(sending);
    if (response.status != 200)
        throw ProviderError("Guide returned " + std::to_string(response.status));
    auto parsing = parseXmltvAway(XmltvJob{std::move(response.body), window.fromMs, window.toMs, {}});
    XmltvDataPtr guide = co_await std::move(parsing);
    co_return guide;
}

} // namespace

struct GuideBook::Run {
    HttpCancel cancel;
    // Cancelling is not enough by itself: the merge takes no cancel handle and would still deliver
    // its guide.
    bool dropped = false;
};

GuideBook::GuideBook(Context context, GuideOptions options)
    : m_context(std::move(context)), m_options(std::move(options)), m_guide(emptyXmltv())
{}

GuideBook::~GuideBook()
{
    if (m_run)
        m_run->cancel.cancel();
}

QTimeZone GuideBook::zone() const
{
    return m_options.zone.isValid() ? m_options.zone : QTimeZone::systemTimeZone();
}

bool GuideBook::loaded() const
{
    // With a guide loaded at 23:50, this turns false at midnight in the chosen zone, and a load
    // without force runs again.
    return m_loadedDay && *m_loadedDay == m_context.now().toTimeZone(zone()).date();
}

QCoro::Task<> GuideBook::load(bool force)
{
    const QStringList addresses = m_context.addresses();
    if (addresses.isEmpty() || m_loading || (loaded() && !force))
        co_return;

    // The run and the loading flag are set before the first wait, so a second call made meanwhile
    // returns at once.
    auto run = std::make_shared<Run>();
    m_run = run;
    m_loading = true;
    m_error.reset();
    m_context.changed();

    const std::weak_ptr<int> alive = m_alive;
    // The lambda refers only to locals of the coroutine, which stay valid when the book is gone.
    // The expired pointer covers destruction, the flag covers reset.
    const auto dropped = [&alive, &run] { return alive.expired() || run->dropped; };
    // One reading of the clock serves both the window and the loaded day: a load begun at 23:59
    // and finished at 00:01 belongs to the first day and is due again.
    const QDateTime at = m_context.now();
    const QTimeZone loadZone = zone();
    const XmltvWindow window = guideWindowAround(at, loadZone);
    HttpClient &http = m_options.http ? *m_options.http : appHttp();

    std::vector<XmltvDataPtr> parsed;
    std::exception_ptr firstFailure;
    for (const QString &address : addresses) {
        HttpRequest request;
        request.url = address;
        request.headers = NetConfig::headers();
        request.timeout = m_options.downloadLimit;
        request.maxBodyBytes = kBodyCapGuide;
        try {
            auto fetching = fetchGuide(http, std::move(request), run->cancel, window);
            parsed.push_back(co_await std::move(fetching));
        } catch (...) {
            // A failed address does not stop the others. Its error is shown only if no address
            // gives a guide, and then the first failure is the one told.
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
        // Leaving without clearing m_loading is deliberate: reset has cleared it already, and a
        // newer load may have set it again.
        if (dropped())
            co_return;
    }

    XmltvDataPtr merged;
    if (!parsed.empty()) {
        auto merging = QtConcurrent::run([parsed] { return mergeXmltv(parsed); });
        merged = co_await std::move(merging);
        if (dropped())
            co_return;
    }

    if (merged) {
        m_guide = std::move(merged);
        m_loadedDay = at.toTimeZone(loadZone).date();
    } else {
        // The previous guide and its day stay as they were. A failure is at hand here, because
        // there was at least one address and none was parsed.
        m_error = failureText(firstFailure);
    }
    m_loading = false;
    m_run.reset();
    m_context.changed();
}

void GuideBook::reset()
{
    if (m_run) {
        // The flag is set on the shared run before the book lets go of it, so the old load sees it
        // when it resumes, even if a new load has started.
        m_run->dropped = true;
        m_run->cancel.cancel();
        m_run.reset();
    }
    m_loading = false;
    m_guide = emptyXmltv();
    m_loadedDay.reset();
}

ProgrammeListPtr programmesOf(const XmltvData &guide, const MediaItem &channel, const ChannelEdits &edits)
{
    static const ProgrammeListPtr none = std::make_shared<const ProgrammeList>();
    if (guide.programmes.isEmpty())
        return none;
    if (channel.epg && !channel.epg->isEmpty()) {
        // An id that the guide lacks, or that has a null list, falls through to the lookup by
        // name.
        const auto found = guide.programmes.constFind(channel.epg->toLower());
        if (found != guide.programmes.constEnd() && *found)
            return *found;
    }
    const ChannelEdit *edit = edits.isEmpty() ? nullptr : edits.find(channel.key());
    // For example " News HD " becomes "news hd", which guide.names turns into an id, and that id
    // leads to the list.
    const QString name = (edit ? edit->providerName : channel.name).trimmed().toLower();
    const auto id = guide.names.constFind(name);
    if (id == guide.names.constEnd())
        return none;
    const auto found = guide.programmes.constFind(*id);
    return found != guide.programmes.constEnd() && *found ? *found : none;
}

} // namespace brintle
