#pragma once

#include "models/media.h"
#include "services/guide/xmltv.h"
#include "services/net/http_client.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace brintle {

class ChannelEdits;

// A channel's programmes in a guide: by guide id in lower case, else by the provider's name of
// the channel (its edit's providerName when it has one), trimmed and in lower case, through
// the guide's display names; empty when neither finds a list.
[[nodiscard]] ProgrammeListPtr programmesOf(const XmltvData &guide, const MediaItem &channel,
                                            const ChannelEdits &edits);

struct GuideOptions {
    static constexpr std::chrono::milliseconds kDownloadLimit{90000};

    HttpClient *http = nullptr;                               // null: the shared provider client
    std::chrono::milliseconds downloadLimit = kDownloadLimit; // each address
    // The zone whose day a loaded guide belongs to; invalid: the system's.
    QTimeZone zone;
};

// The programme guide of the current library: its addresses are downloaded one after the
// other, each parsed on a worker for a window around the time of the load, and the parsed
// guides merged.
//
// A guide belongs to the local day it was loaded on: the next day it counts as not loaded,
// so that the window moves on, and the old guide serves until the new one is in. A new
// library (reset) cancels a load still running and drops what it would have given.
class GuideBook
{
public:
    struct Context {
        std::function<QStringList()> addresses;
        std::function<QDateTime()> now;
        std::function<void()> changed; // after each change of loading, loaded, guide or error
    };

    GuideBook(Context context, GuideOptions options = {});
    ~GuideBook();
    GuideBook(const GuideBook &) = delete;
    GuideBook &operator=(const GuideBook &) = delete;

    [[nodiscard]] const XmltvDataPtr &guide() const { return m_guide; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool loaded() const;
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }

    // Nothing when there is no address, a load runs, or today's guide is in and force is false.
    QCoro::Task<> load(bool force = false);
    // A new library: the guide is forgotten and a running load ends without a trace. The error
    // of the last load stays.
    void reset();

    [[nodiscard]] ProgrammeListPtr programmesFor(const MediaItem &channel, const ChannelEdits &edits) const
    {
        return programmesOf(*m_guide, channel, edits);
    }

private:
    struct Run; // one load: its cancel handle and whether it still counts

    [[nodiscard]] QTimeZone zone() const;
    [[nodiscard]] QCoro::Task<XmltvDataPtr> fetch(QString address, XmltvWindow window, std::shared_ptr<Run> run) const;

    Context m_context;
    GuideOptions m_options;
    XmltvDataPtr m_guide;
    bool m_loading = false;
    std::optional<QDate> m_loadedDay; // local day of the guide in use; none: not loaded
    std::optional<QString> m_error;
    std::shared_ptr<Run> m_run;
    // Lets a load outlive the book: it checks this before touching anything.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace brintle
