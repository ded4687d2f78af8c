#pragma once

// The project's download host for update tests, on 127.0.0.1 over TLS with a certificate of the
// test's own: a release's archive and its signature, answered as each test scripts it (a status,
// a body cut short, a pause partway until the test lets it go on). Header-only; the test that
// includes it links the services layer.

#include "services/update/update_check.h"
#include "services/update/update_download.h"
#include "support/http_test_server.h"
#include "support/tls_files.h"

#include <QCryptographicHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace brintle::test {

class ReleaseSite
{
public:
    // How the site answers one request for the archive.
    struct Answer {
        int status = 200;
        // Whether the answer announces its length; without it the body comes in chunks.
        bool length = true;
        // After this many bytes the answer waits until resume(); -1: it never waits.
        qint64 pauseAt = -1;
        // The body ends after this many bytes (chunked answers only); -1: the whole archive.
        qint64 endAt = -1;
    };

    ReleaseSite()
        : m_server(std::make_unique<httplib::SSLServer>(m_tls.certificate().toLocal8Bit().constData(),
                                                        m_tls.key().toLocal8Bit().constData()))
    {
        m_server.routes().Get("/archive",
                              [this](const httplib::Request &, httplib::Response &res) { serveArchive(res); });
        m_server.routes().Get("/archive.sig", [this](const httplib::Request &, httplib::Response &res) {
            const std::lock_guard lock(m_mutex);
            ++m_requests["/archive.sig"];
            res.set_content(m_signature.toStdString(), "application/octet-stream");
        });
        m_server.listen();
    }

    ~ReleaseSite()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
    }

    ReleaseSite(const ReleaseSite &) = delete;
    ReleaseSite &operator=(const ReleaseSite &) = delete;

    // Serves `archive` and its detached signature.
    void publish(const QByteArray &archive, const QByteArray &signature)
    {
        const std::lock_guard lock(m_mutex);
        m_archive = archive;
        m_signature = signature;
    }

    // The next request for the archive gets this answer; later ones the whole archive.
    void answerNext(const Answer &answer)
    {
        const std::lock_guard lock(m_mutex);
        m_answers.push_back(answer);
    }

    // Paused answers go on, and later ones no longer pause.
    void resume()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_resumed = true;
        }
        m_wake.notify_all();
    }

    [[nodiscard]] int requests(const std::string &path)
    {
        const std::lock_guard lock(m_mutex);
        return m_requests[path];
    }

    // A release's assets offering the archive as `name`: its size (`listedSize`, -1: the
    // archive's), its digest and its signature beside it, as asked.
    struct Listing {
        QString name = QStringLiteral("brintle-2.0.0-linux-x64.tar.gz");
        qint64 listedSize = -1;
        bool digest = true;
        bool signature = true;
    };
    [[nodiscard]] QList<UpdateAsset> assets(const Listing &listing)
    {
        const std::lock_guard lock(m_mutex);
        QList<UpdateAsset> assets{{listing.name, m_server.url(QStringLiteral("/archive")),
                                   listing.listedSize >= 0 ? listing.listedSize : m_archive.size(), std::nullopt}};
        if (listing.digest)
            assets.front().sha256 =
                QString::fromLatin1(QCryptographicHash::hash(m_archive, QCryptographicHash::Sha256).toHex());
        if (listing.signature)
            assets.append({listing.name + QStringLiteral(".sig"), m_server.url(QStringLiteral("/archive.sig")), 64,
                           std::nullopt});
        return assets;
    }
    [[nodiscard]] QList<UpdateAsset> assets() { return assets(Listing{}); }

    // Downloads that trust the site's certificate and `publicKey`.
    [[nodiscard]] UpdateDownloadOptions options(const QByteArray &publicKey) const
    {
        UpdateDownloadOptions options;
        options.http = {.ipv4First = false, .caBundle = m_tls.certificate()};
        options.publicKey = publicKey;
        return options;
    }

private:
    void serveArchive(httplib::Response &res)
    {
        Answer answer;
        QByteArray archive;
        {
            const std::lock_guard lock(m_mutex);
            ++m_requests["/archive"];
            if (!m_answers.empty()) {
                answer = m_answers.front();
                m_answers.pop_front();
            }
            archive = m_archive;
        }
        if (answer.status != 200) {
            res.status = answer.status;
            res.set_content("error page", "text/plain");
            return;
        }
        const auto end = size_t(answer.endAt >= 0 ? answer.endAt : archive.size());
        if (answer.length) {
            res.set_content_provider(size_t(archive.size()), "application/octet-stream",
                                     [this, archive, answer, end](size_t offset, size_t, httplib::DataSink &sink) {
                                         return feed(archive, offset, end, answer, sink);
                                     });
        } else {
            res.set_chunked_content_provider("application/octet-stream",
                                             [this, archive, answer, end](size_t offset, httplib::DataSink &sink) {
                                                 if (offset >= end) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return feed(archive, offset, end, answer, sink);
                                             });
        }
    }

    // Writes the next piece from `offset`, waiting first at the pause.
    bool feed(const QByteArray &archive, size_t offset, size_t end, const Answer &answer, httplib::DataSink &sink)
    {
        auto limit = end;
        if (answer.pauseAt >= 0 && offset >= size_t(answer.pauseAt)) {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, std::chrono::seconds(60), [this] { return m_resumed || m_stopping; });
            if (!m_resumed)
                return false;
        } else if (answer.pauseAt >= 0) {
            limit = std::min(limit, size_t(answer.pauseAt));
        }
        if (offset >= limit)
            return false;
        const size_t piece = std::min<size_t>(size_t(64) * 1024, limit - offset);
        return sink.write(archive.constData() + offset, piece);
    }

    TlsFiles m_tls{QStringLiteral("downloads.test")};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QByteArray m_archive;
    QByteArray m_signature;
    std::deque<Answer> m_answers;
    std::map<std::string, int> m_requests;
    bool m_resumed = false;
    bool m_stopping = false;
    // Last, so that it stops before anything its handlers use goes away.
    HttpTestServer m_server;
};

} // namespace brintle::test
