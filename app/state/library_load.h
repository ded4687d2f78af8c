#pragma once

#include "models/media.h"
#include "state/source_loader.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brintle {

class XtreamClient;

// The active source and the library loaded for it, with the state of its load.
//
// Activations may overlap (a quiet refresh and the user's choice of another source, or two quick
// choices): each one takes a new serial number, and one whose number is no longer the latest
// when its load ends changes nothing. Dropping the active source ends the running activation
// the same way.
class LibraryLoad
{
public:
    // An extra source that loaded.
    struct TakenExtra {
        QString name;
        LoadResult result;
    };
    struct ExtraLoads {
        std::vector<TakenExtra> taken;
        std::map<QString, QString> errors; // by source name, in plain words
    };

    LibraryLoad();

    [[nodiscard]] const std::optional<Source> &active() const { return m_active; }
    [[nodiscard]] const CatalogPtr &catalog() const { return m_catalog; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] const std::optional<QString> &loadError() const { return m_loadError; }
    [[nodiscard]] bool refreshing() const { return m_refreshing; }
    [[nodiscard]] const std::optional<QDateTime> &savedAt() const { return m_savedAt; }
    [[nodiscard]] const std::optional<QString> &refreshError() const { return m_refreshError; }
    [[nodiscard]] const std::shared_ptr<XtreamClient> &client() const { return m_client; }
    [[nodiscard]] const QHash<QString, std::shared_ptr<XtreamClient>> &extraClients() const { return m_extraClients; }
    [[nodiscard]] const std::map<QString, QString> &extraErrors() const { return m_extraErrors; }
    [[nodiscard]] const QStringList &extraGuideUris() const { return m_extraGuideUris; }
    // The player API client an item plays through: its own source's, or none.
    [[nodiscard]] std::shared_ptr<XtreamClient> clientOf(const MediaItem &item) const;

    // Raises the activation serial: any activation still running is dropped when its load ends.
    quint64 supersede() { return ++m_activation; }
    [[nodiscard]] bool superseded(quint64 serial) const { return serial != m_activation; }

    // A load from the provider starts: in the foreground, or quietly behind what is shown.
    [[nodiscard]] quint64 begin(const Source &source, bool quiet);
    // The saved active source is about to load at start-up.
    void expect(const Source &source);
    // The provider's library is shown.
    void showLoaded(LoadResult main, ExtraLoads extras);
    // The provider's load failed: a foreground load shows nothing, a quiet one keeps the library.
    void showFailure(const std::exception_ptr &failure, bool quiet);
    // The saved copy is shown while a quiet refresh runs.
    void showSaved(const Source &source, LoadResult saved, std::vector<TakenExtra> extras);
    // The load in progress, if any, has ended.
    void settle();
    // No active source any more: a load still running is dropped and nothing is shown.
    void drop();
    void clearLoadError() { m_loadError.reset(); }
    // A quiet refresh signed in: its client knows the provider's clock, which the saved
    // copy's never learnt. Replaces the client of the source of that name, if it has one.
    void adoptClient(const QString &sourceName, std::shared_ptr<XtreamClient> client);
    void clearRefreshError() { m_refreshError.reset(); }
    // The extra sources' own catalogs the library was combined from, which it copied: the caller
    // decides where they are freed.
    [[nodiscard]] std::vector<CatalogPtr> takeSpent() { return std::exchange(m_spent, {}); }

    // Loads the extra sources at once; one that fails only fails itself.
    [[nodiscard]] static QCoro::Task<ExtraLoads> loadExtras(std::vector<Source> extras, LoaderOptions options);
    // The failure of a load in plain words.
    [[nodiscard]] static QString failureText(const std::exception_ptr &failure);

private:
    void showLibrary(LoadResult main, std::vector<TakenExtra> extras);

    quint64 m_activation = 0;
    std::optional<Source> m_active;
    CatalogPtr m_catalog;
    bool m_loading = false;
    std::optional<QString> m_loadError;
    bool m_refreshing = false;
    std::optional<QDateTime> m_savedAt;
    std::optional<QString> m_refreshError;
    std::shared_ptr<XtreamClient> m_client;
    QHash<QString, std::shared_ptr<XtreamClient>> m_extraClients;
    std::map<QString, QString> m_extraErrors;
    QStringList m_extraGuideUris;
    std::vector<CatalogPtr> m_spent;
};

} // namespace brintle
