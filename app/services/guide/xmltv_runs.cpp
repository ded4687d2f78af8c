#include "services/guide/xmltv_runs.h"

#include "services/guide/xmltv_reader.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brintle::xmltv_detail {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Thrown through the source to stop it once the runs cannot be used.
struct Abandon {};

// Where a quoted-aware scan from `at` finds `stop` outside quotes; -1 when the bytes end first,
// -2 when `refuse` comes first.
qsizetype scanTo(std::string_view text, qsizetype at, char stop, char refuse = '\0')
{
    char quote = 0;
    for (; at < qsizetype(text.size()); ++at) {
        const char c = text[std::size_t(at)];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == stop) {
            return at;
        } else if (refuse && c == refuse) {
            return -2;
        }
    }
    return -1;
}

// A channel or programme start tag begins at `at`: a place between two elements of the root,
// unless the guess fell inside a comment or deeper markup, which the run before then shows.
// -1 when the bytes end too early to tell.
int startsElement(std::string_view text, std::size_t at)
{
    static constexpr std::string_view kNames[] = {"programme", "channel"};
    for (std::string_view name : kNames) {
        if (text.size() < at + 2 + name.size())
            return -1;
        if (text.compare(at + 1, name.size(), name) == 0) {
            const char next = text[at + 1 + name.size()];
            return isBlank(next) || next == '>' || next == '/' ? 1 : 0;
        }
    }
    return 0;
}

struct Run {
    std::size_t index;
    std::string bytes;
    bool last;
};

// Cuts the document into runs as its bytes arrive and reads them on worker threads.
class Runs
{
public:
    Runs(qint64 fromMs, qint64 toMs, const XmltvLimits &limits, const XmltvRunOptions &options, int threads)
        : m_fromMs(fromMs),
          m_toMs(toMs),
          m_limits(limits),
          m_runBytes(std::max<qsizetype>(options.runBytes, 1)),
          m_threads(threads)
    {}

    ~Runs()
    {
        m_failed.store(true);
        stopWorkers();
    }
    Runs(const Runs &) = delete;
    Runs &operator=(const Runs &) = delete;

    void add(const char *data, qsizetype size)
    {
        m_total += size;
        if (m_total > m_limits.maxDocumentBytes || m_failed.load(std::memory_order_relaxed))
            throw Abandon{};
        if (m_runStart > 0) {
            m_pending.erase(0, m_runStart);
            m_scanFrom -= qsizetype(m_runStart);
            m_runStart = 0;
        }
        m_pending.append(data, std::size_t(size));
        if (m_prolog.size == 0) {
            m_prolog = scanXmltvProlog(m_pending.data(), qsizetype(m_pending.size()));
            if (m_prolog.unsafe)
                throw Abandon{};
            if (m_prolog.size == 0) {
                if (qsizetype(m_pending.size()) > abandonBytes())
                    throw Abandon{};
                return;
            }
            m_prefix.assign(m_pending.data(), std::size_t(m_prolog.size));
            m_suffix = "</" + m_prolog.rootName.toStdString() + ">";
            m_scanFrom = m_prolog.size;
        }
        cutRuns();
    }

    // The joined guide; nothing when a run failed, so the caller reads the whole again. A
    // document that never grew past one run is read here as a whole, failures and all.
    std::optional<XmltvDataPtr> finish()
    {
        if (m_workers.empty()) {
            XmltvReader reader(m_fromMs, m_toMs, m_limits);
            reader.feed(m_pending.data(), qsizetype(m_pending.size()));
            m_joined = 1;
            return reader.finish();
        }
        try {
            push(m_pending.substr(m_runStart), true);
        } catch (const Abandon &) {
            return std::nullopt;
        }
        stopWorkers();
        if (m_failed.load())
            return std::nullopt;
        std::vector<XmltvPart> parts;
        parts.reserve(m_parts.size());
        for (auto &part : m_parts)
            parts.push_back(std::move(*part));
        m_parts.clear();
        m_joined = int(parts.size());
        return joinXmltvParts(std::move(parts));
    }

    [[nodiscard]] int joined() const { return m_joined; }

private:
    // Without a place to cut in this many bytes, the document is not the flat list runs need.
    // Small, so a hostile guide costs little before it is read again on one thread and refused.
    [[nodiscard]] qsizetype abandonBytes() const { return std::max<qsizetype>(8 * m_runBytes, qsizetype(2) << 20); }

    void cutRuns()
    {
        const std::string_view text(m_pending);
        for (;;) {
            std::size_t at = std::max(std::size_t(m_scanFrom), m_runStart + std::size_t(m_runBytes));
            int found = 0;
            while (at < text.size()) {
                const void *open = std::memchr(text.data() + at, '<', text.size() - at);
                if (!open) {
                    at = text.size();
                    break;
                }
                at = std::size_t(static_cast<const char *>(open) - text.data());
                found = startsElement(text, at);
                if (found != 0)
                    break;
                ++at;
            }
            if (found <= 0) {
                m_scanFrom = qsizetype(std::min(at, text.size()));
                if (qsizetype(text.size() - m_runStart) > abandonBytes())
                    throw Abandon{};
                return;
            }
            push(std::string(text.substr(m_runStart, at - m_runStart)), false);
            m_runStart = at;
            m_scanFrom = qsizetype(at);
        }
    }

    // Runs read ahead of the workers; the reading is far quicker than they are.
    static constexpr std::size_t kWaitingRuns = 2;

    void push(std::string bytes, bool last)
    {
        if (m_workers.empty()) {
            for (int i = 0; i < m_threads; ++i)
                m_workers.emplace_back([this] { work(); });
        }
        std::unique_lock lock(m_mutex);
        // Runs waiting bound the memory held beyond the records: the reading waits for the workers.
        m_room.wait(lock, [this] { return m_queue.size() < kWaitingRuns || m_failed.load(); });
        if (m_failed.load())
            throw Abandon{};
        m_queue.push_back({m_parts.size(), std::move(bytes), last});
        m_parts.emplace_back();
        m_ready.notify_one();
    }

    void work()
    {
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return !m_queue.empty() || m_closing; });
            if (m_queue.empty())
                return;
            Run run = std::move(m_queue.front());
            m_queue.pop_front();
            m_room.notify_one();
            lock.unlock();
            std::optional<XmltvPart> part;
            if (!m_failed.load(std::memory_order_relaxed))
                part = read(run);
            lock.lock();
            if (part)
                m_parts[run.index] = std::move(part);
            else
                m_failed.store(true);
            m_room.notify_all();
        }
    }

    std::optional<XmltvPart> read(const Run &run) noexcept
    {
        try {
            XmltvReader reader(m_fromMs, m_toMs, m_limits);
            reader.readStretch(&m_strays);
            if (run.index > 0)
                reader.feed(m_prefix.data(), qsizetype(m_prefix.size()));
            // Small pieces keep the parser's own buffer small on every thread.
            constexpr qsizetype piece = qsizetype(64) << 10;
            for (qsizetype at = 0; at < qsizetype(run.bytes.size()); at += piece)
                reader.feed(run.bytes.data() + at, std::min(piece, qsizetype(run.bytes.size()) - at));
            if (!run.last)
                reader.feed(m_suffix.data(), qsizetype(m_suffix.size()));
            return reader.finishPart();
        } catch (...) {
            // Whatever went wrong shows again, exactly, in the one reading that follows.
            return std::nullopt;
        }
    }

    void stopWorkers()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_ready.notify_all();
        for (std::thread &worker : m_workers)
            worker.join();
        m_workers.clear();
    }

    qint64 m_fromMs;
    qint64 m_toMs;
    XmltvLimits m_limits;
    qsizetype m_runBytes;
    int m_threads;

    qint64 m_total = 0;
    int m_joined = 0;
    XmltvProlog m_prolog;
    std::string m_pending;
    std::size_t m_runStart = 0; // where in m_pending the next run begins
    qsizetype m_scanFrom = 0;
    std::string m_prefix;
    std::string m_suffix;

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<Run> m_queue;
    std::deque<std::optional<XmltvPart>> m_parts;
    bool m_closing = false;
    std::atomic<bool> m_failed = false;
    std::atomic<qint64> m_strays = 0;
    std::vector<std::thread> m_workers;
};

} // namespace

XmltvProlog scanXmltvProlog(const char *data, qsizetype size)
{
    const std::string_view text(data, std::size_t(size));
    const auto more = [] { return XmltvProlog{}; };
    const auto unsafe = [] { return XmltvProlog{.unsafe = true}; };
    std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    for (;;) {
        while (at < text.size() && isBlank(text[at]))
            ++at;
        if (at >= text.size())
            return more();
        if (text[at] != '<')
            return unsafe();
        const std::string_view rest = text.substr(at);
        // "<!DOCTYPE" is the longest start to tell apart.
        if (rest.size() < 2 || (rest[1] == '!' && rest.size() < 9))
            return more();
        if (rest.starts_with("<?") || rest.starts_with("<!--")) {
            const bool pi = rest[1] == '?';
            const std::size_t end = rest.find(pi ? "?>" : "-->", pi ? 2 : 4);
            if (end == std::string_view::npos)
                return more();
            at += end + (pi ? 2 : 3);
            continue;
        }
        if (rest.starts_with("<!DOCTYPE")) {
            // An internal subset may declare entities and defaults every run would have to share.
            const qsizetype end = scanTo(text, qsizetype(at) + 9, '>', '[');
            if (end == -2)
                return unsafe();
            if (end < 0)
                return more();
            at = std::size_t(end) + 1;
            continue;
        }
        if (rest[1] == '!' || rest[1] == '/' || isBlank(rest[1]) || rest[1] == '>')
            return unsafe();
        std::size_t nameEnd = 1;
        while (nameEnd < rest.size() && !isBlank(rest[nameEnd]) && rest[nameEnd] != '/' && rest[nameEnd] != '>')
            ++nameEnd;
        const qsizetype close = scanTo(text, qsizetype(at) + qsizetype(nameEnd), '>');
        if (close < 0)
            return more();
        // An empty root has no children to cut between.
        if (text[std::size_t(close) - 1] == '/')
            return unsafe();
        return {.size = close + 1, .rootName = QByteArray(rest.data() + 1, qsizetype(nameEnd - 1))};
    }
}

XmltvDataPtr readXmltvInRuns(const XmltvSource &source, qint64 fromMs, qint64 toMs, const XmltvLimits &limits,
                             const XmltvRunOptions &options)
{
    const int threads = options.threads > 0 ? options.threads : std::min(QThread::idealThreadCount(), 8);
    if (threads >= 2) {
        Runs runs(fromMs, toMs, limits, options, threads);
        bool whole = true;
        try {
            source([&](const char *data, qsizetype size) { runs.add(data, size); });
        } catch (const Abandon &) {
            whole = false;
        } catch (const XmltvError &) {
            // Which failure one reading meets first is known only by reading so.
            whole = false;
        }
        if (whole) {
            auto data = runs.finish();
            if (options.runsJoined)
                *options.runsJoined = runs.joined();
            if (data)
                return *data;
        }
    }
    if (options.runsJoined)
        *options.runsJoined = 0;
    XmltvReader reader(fromMs, toMs, limits);
    source([&](const char *data, qsizetype size) { reader.feed(data, size); });
    return reader.finish();
}

} // namespace brintle::xmltv_detail
