#pragma once

#include "models/media.h"
#include "services/provider/xtream_details.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace brintle {

class AppState;

// The short guides of the live channels a view shows, asked for once per channel id through the
// state's shared queue and kept while the view lives. A failed request reads as an empty guide. A
// request still waiting when its caller went is never sent, and is asked for again by the next
// caller; a request without a caller of its own has the store as caller, so it lives as long.
class ShortGuides : public QObject
{
    Q_OBJECT

public:
    struct Guide {
        bool done = false;
        std::vector<EpgEntry> entries;
    };

    explicit ShortGuides(QObject *parent = nullptr);
    ~ShortGuides() override;

    // The stored guide of a channel id; none while pending or never asked.
    [[nodiscard]] const Guide *guideOf(const QString &channelId) const;
    // The guide of a channel, asked for on first use (by `caller`, or by the store). Without a
    // state it is an empty guide at once.
    const Guide &epgFor(AppState *app, const MediaItem &channel, QObject *caller = nullptr);
    // Goes up whenever a guide arrives or is dropped.
    [[nodiscard]] int revision() const { return m_revision; }

Q_SIGNALS:
    // Guides arrived or were dropped; told later, as one change, so an answer that came back at
    // once never reaches the binding that asked while it is still being evaluated.
    void changed();

private:
    void arrived(const QString &id, quint64 ticket, std::optional<std::vector<EpgEntry>> entries);

    struct Request {
        Guide guide;
        quint64 ticket = 0;
    };
    QHash<QString, Request> m_guides;
    quint64 m_tickets = 0;
    int m_revision = 0;
    bool m_notice = false;
};

} // namespace brintle
