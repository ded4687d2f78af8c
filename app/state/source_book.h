#pragma once

#include "models/media.h"
#include "state/source_secrets.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace brintle {

class PreferencesStore;
class SecureKeyStore;

// The user's saved sources: the list, the ones combined with the active source ("extra
// sources") and the name of the active one. The preferences keep the list without passwords;
// each password lives in the keychain, bound to its host. The book answers and stores; its
// owner decides who hears of a change.
class SourceBook
{
public:
    SourceBook(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<SecureKeyStore> keys);
    ~SourceBook();
    SourceBook(const SourceBook &) = delete;
    SourceBook &operator=(const SourceBook &) = delete;

    // Opens the preferences and reads the saved sources, each with its password from the
    // keychain. Throws PreferencesError when the preferences cannot be read.
    QCoro::Task<> open();
    // False until open() has read the preferences; nothing is written before that.
    [[nodiscard]] bool ready() const;
    // Reads the list again after something else wrote the preferences. A password in memory
    // stays only while the address still names the host it was read for.
    void reload();
    // Reads the keychain for every source still without its password; true when one was found.
    QCoro::Task<bool> fillPasswords();

    [[nodiscard]] const std::vector<Source> &sources() const { return m_sources; }
    [[nodiscard]] const QStringList &extraSources() const { return m_extraSources; }
    [[nodiscard]] std::optional<Source> savedSource(const QString &name) const;
    // The saved sources shown together with `source`: the chosen extras, itself left out.
    [[nodiscard]] std::vector<Source> extraSourcesOf(const Source &source) const;
    // The sources that make up the library of `active`: itself and each saved extra.
    [[nodiscard]] int countWith(const Source &active) const;
    [[nodiscard]] static bool needsPassword(const Source &source);

    // Replaces the source of the same name (or adds it at the end), stores its password and
    // saves the list.
    QCoro::Task<> put(Source source);
    // The source with its new password, stored and saved; none when no source has its name.
    QCoro::Task<std::optional<Source>> setPassword(Source source, QString password);
    // Adds the sources of a backup whose names the list does not have yet, at the end, and saves
    // the list; their passwords are left for the user. True when one was added.
    bool addImported(const std::vector<Source> &sources);
    // Takes the source out of the list and the extras and forgets its password.
    QCoro::Task<> remove(QString name);
    // Adds or removes an extra source; false when it already was so.
    bool setExtra(const QString &name, bool on);

    [[nodiscard]] std::optional<QString> savedActive() const;
    void saveActive(const QString &name);
    void forgetActive();

private:
    [[nodiscard]] std::vector<Source> readSavedSources() const;
    // Adds the saved extra sources not listed yet.
    void readExtraSources();
    QCoro::Task<Source> withStoredPassword(Source source);
    QCoro::Task<std::optional<QString>> readSecret(QString name, QString host);
    QCoro::Task<> writeSecret(QString name, QString password, QString host);
    void saveSources();
    void saveExtraSources();

    std::shared_ptr<PreferencesStore> m_prefs;
    SourceSecrets m_secrets;
    bool m_prefsOpened = false;
    std::vector<Source> m_sources;
    QStringList m_extraSources;
    // The host each password in memory was read or saved for, by source name.
    QHash<QString, QString> m_passwordHosts;
    // Expires with the book, so a keychain answer that arrives after it is gone leaves it alone.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace brintle
