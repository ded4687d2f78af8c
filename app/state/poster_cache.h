#pragma once

#include "models/media.h"
#include "state/request_gate.h"

#include <QFuture>
#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace brintle {

class PreferencesStore;

struct PosterOptions {
    int lookupLimit = 3;   // lookups at the metadata service at once
    int cacheLimit = 4000; // remembered answers; the oldest goes first
};

// Posters of films and series that have none, found through the metadata service and
// remembered across runs in "posterCache" (an empty address: the service knows no poster).
// Tiles ask for every poster they show: each key is looked up at most once per run, a few at
// a time, in the order asked.
class PosterCache
{
public:
    static constexpr const char *kPreference = "posterCache";

    struct Context {
        std::function<bool()> canResolve;
        // The metadata service's poster address for an item: none when it failed, "" when
        // it knows no poster.
        std::function<QCoro::Task<std::optional<QString>>(const MediaItem &)> lookup;
    };

    PosterCache(std::shared_ptr<PreferencesStore> prefs, Context context, PosterOptions options = {});
    ~PosterCache();
    PosterCache(const PosterCache &) = delete;
    PosterCache &operator=(const PosterCache &) = delete;

    [[nodiscard]] QCoro::Task<std::optional<QString>> posterFor(const MediaItem &item);

    [[nodiscard]] int running() const { return m_gate.running(); }
    [[nodiscard]] std::size_t cached() const { return m_order.size(); }

private:
    using Lookup = QFuture<std::optional<QString>>;

    void read();
    void store(const QString &key, const QString &poster);
    [[nodiscard]] Lookup start(const MediaItem &item);
    static QCoro::Task<> ask(PosterCache *self, std::weak_ptr<int> alive, MediaItem item,
                             std::shared_ptr<QPromise<std::optional<QString>>> promise);

    std::shared_ptr<PreferencesStore> m_prefs;
    Context m_context;
    PosterOptions m_options;
    bool m_read = false;
    QHash<QString, QString> m_posters;
    std::deque<QString> m_order; // keys of m_posters, oldest first
    QHash<QString, Lookup> m_lookups;
    RequestGate m_gate;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace brintle
