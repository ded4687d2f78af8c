#pragma once

#include "models/media.h"
#include "models/title_details.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace brintle {

class AppState;
class UrlLauncher;

// A title's details: the metadata service (a new client with the user's key) and the provider's
// own information, asked at the same time and merged field by field, the service winning. A
// side that fails or knows nothing adds nothing; nothing at all when neither knows the title.
[[nodiscard]] QCoro::Task<TmdbInfoPtr> loadDetails(AppState *state, MediaItemPtr item);

// The details of `item` handed to a page or sheet's `setInfo`, unless it has gone by the answer. A
// failed lookup hands none, so the model shows what the item itself carries.
template<typename Model>
QCoro::Task<> loadDetailsInto(QPointer<Model> model, AppState *state, MediaItemPtr item)
{
    TmdbInfoPtr info;
    try {
        auto loading = loadDetails(state, std::move(item));
        info = co_await std::move(loading);
    } catch (...) {
        info = nullptr;
    }
    if (model)
        model->setInfo(std::move(info));
}

// The initials shown in place of a missing photo: the first character (as a reader counts
// characters) of the first and of the last word, upper case; "?" for a name without words.
[[nodiscard]] QString initials(const QString &name);

// One line of a facts table; a value that is missing or blank hides the line.
struct Fact {
    QString label;
    std::optional<QString> value;
};
[[nodiscard]] std::vector<Fact> shownFacts(const std::vector<Fact> &rows);

// Columns of a title shelf `width` wide: tiles at most 150 × the poster scale wide, 12 apart.
[[nodiscard]] int shelfColumns(double width, double posterScale);
// The details hero's large form: TV mode or at least 700 wide.
[[nodiscard]] bool heroWide(double width, bool tv);

// Trailers on the video site's watch page. The key comes from the metadata service or from the
// provider, unchecked: it only ever travels percent-encoded as the "v" value of a fixed https
// address, so it cannot change the site, the path or add to the query.
class Trailers
{
public:
    static constexpr const char *kDefaultHost = "www.youtube.com";

    explicit Trailers(std::shared_ptr<UrlLauncher> launcher = {}, QString host = QString::fromLatin1(kDefaultHost));

    // Empty for a blank key.
    [[nodiscard]] QUrl trailerAddress(const QString &key) const;
    // Opens the watch page in the user's browser; false without a key or a browser to ask.
    [[nodiscard]] bool open(const QString &key) const;

private:
    std::shared_ptr<UrlLauncher> m_launcher;
    QString m_host;
};

// What the detail pieces read in QML.
class DetailsKit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DetailsKit(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE [[nodiscard]] static QString initials(const QString &name) { return brintle::initials(name); }
    // `rows`: pairs [label, value or null]; answers the kept ones as {label, value}.
    Q_INVOKABLE [[nodiscard]] static QVariantList shownFacts(const QVariantList &rows);
    Q_INVOKABLE [[nodiscard]] static int shelfColumns(double width, double posterScale)
    {
        return brintle::shelfColumns(width, posterScale);
    }
    Q_INVOKABLE [[nodiscard]] static bool heroWide(double width, bool tv) { return brintle::heroWide(width, tv); }
    // A MediaItemPtr's name and picture ("" without one).
    Q_INVOKABLE [[nodiscard]] static QString nameOf(const QVariant &item);
    Q_INVOKABLE [[nodiscard]] static QString pictureOf(const QVariant &item);
    Q_INVOKABLE static bool openTrailer(const QString &key) { return Trailers().open(key); }
};

} // namespace brintle
