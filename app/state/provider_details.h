#pragma once

#include "models/media.h"
#include "models/title_details.h"
#include "services/guide/xmltv.h"
#include "services/provider/xtream_details.h"
#include "state/request_gate.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brintle {

class XtreamClient;

// What the provider itself tells about an item through its player API: the short guide of a
// channel, catch-up addresses, and the details and episodes of films and series.
//
// Short guide requests run at most kShortGuideLimit at once. Lists ask for every row they
// show; the rows shown last are the ones on screen, so the newest waiting request goes first,
// and one whose caller has gone is never sent.
class ProviderDetails
{
public:
    static constexpr int kShortGuideLimit = 4;

    struct Context {
        std::function<std::shared_ptr<XtreamClient>(const MediaItem &)> clientOf;
        std::function<QDateTime()> now;
    };

    explicit ProviderDetails(Context context, int shortGuideLimit = kShortGuideLimit);

    // The channel's short guide; empty without a client. Failures reach the caller. With a
    // caller, a request still waiting when the caller goes is dropped and fails as cancelled.
    [[nodiscard]] QCoro::Task<std::vector<EpgEntry>> epg(const MediaItem &channel, QPointer<QObject> caller = {});
    [[nodiscard]] const RequestGate &shortGuideGate() const { return m_shortGuide; }

    [[nodiscard]] bool canCatchUp(const MediaItem &channel) const;
    // Whether the programme has started and is still inside the channel's catch-up days.
    [[nodiscard]] bool catchUpFor(const MediaItem &channel, const Programme &programme,
                                  const std::optional<QDateTime> &now = std::nullopt) const;
    [[nodiscard]] std::optional<QString> catchUpUrl(const MediaItem &channel, const Programme &programme) const;

    // Never fails: none for live items, episodes ("ep" ids), items without a client and
    // failed requests.
    [[nodiscard]] QCoro::Task<TmdbInfoPtr> providerInfo(const MediaItem &item) const;
    // Empty without a client; failures reach the caller.
    [[nodiscard]] QCoro::Task<std::vector<Episode>> episodes(const MediaItem &series) const;

private:
    Context m_context;
    RequestGate m_shortGuide;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace brintle
