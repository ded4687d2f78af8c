#pragma once

#include "models/media.h"
#include "navigation/navigator.h"
#include "state/app_state.h"
#include "state/sync_state.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QQuickItem;

// The types of its properties, complete where the meta-object is made.

namespace brintle {

// What setup offers that other parts of the program bring: a phone sending the login, and the
// sign-in to the user's sync account. Until those parts install theirs, neither is available and
// setup hides both buttons.
class SetupDoors
{
public:
    virtual ~SetupDoors();

    [[nodiscard]] virtual bool pairingAvailable() const;
    // The source a phone sent, or none when the pairing was closed without one.
    virtual QCoro::Task<std::optional<Source>> pair(QQuickItem *context);
    [[nodiscard]] virtual bool accountAvailable() const;
    // The account's sign-in dialog; ends when it closes.
    virtual QCoro::Task<> signIn(QQuickItem *context);

    // The doors setup uses; null puts back the ones with nothing available.
    static void install(std::shared_ptr<SetupDoors> doors);
    [[nodiscard]] static std::shared_ptr<SetupDoors> current();
};

// What "Test connection" checks for the address input: none when there is no host to test.
// Xtream takes a provider link's base, a playlist its first line; no scheme means http.
[[nodiscard]] std::optional<QUrl> connectionTestTarget(SourceType type, const QString &address);

// The saved sources as setup lists them, in stored order. Rebuilt whenever the state notifies;
// the rows stay (and the focus on them) while the names stay the same.
class SavedSourcesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows belong to the setup screen")

public:
    enum Roles { NameRole = Qt::UserRole + 1, LineRole, NeedsPasswordRole };

    explicit SavedSourcesModel(QObject *parent = nullptr);

    void setSources(std::vector<Source> sources);
    [[nodiscard]] const std::vector<Source> &sources() const { return m_sources; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Source> m_sources;
};

// The setup screen's form and its commands. The form is the screen's own state; every source
// operation goes to AppState, and the root leaves setup by itself once a load succeeds.
class SetupModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ app WRITE setApp NOTIFY appChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    Q_PROPERTY(brintle::SyncState *sync READ sync WRITE setSync NOTIFY syncChanged FINAL)
    // TV mode where the screen is shown: the pairing button then takes the first focus.
    Q_PROPERTY(bool tv READ tv WRITE setTv NOTIFY tvChanged FINAL)
    // 0 Xtream, 1 M3U.
    Q_PROPERTY(int typeIndex READ typeIndex WRITE setTypeIndex NOTIFY formChanged FINAL)
    Q_PROPERTY(bool xtream READ xtream NOTIFY formChanged FINAL)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged FINAL)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY formChanged FINAL)
    Q_PROPERTY(QString user READ user WRITE setUser NOTIFY formChanged FINAL)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged FINAL)
    Q_PROPERTY(QString addressLabel READ addressLabel NOTIFY formChanged FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged FINAL)
    Q_PROPERTY(QString loadError READ loadError NOTIFY stateChanged FINAL)
    Q_PROPERTY(brintle::SavedSourcesModel *sources READ sources CONSTANT FINAL)
    Q_PROPERTY(bool pairingShown READ pairingShown NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool pairingFirst READ pairingFirst NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool accountShown READ accountShown NOTIFY stateChanged FINAL)

public:
    // The controls the form moves the focus between, in their order on the screen.
    enum Input : std::uint8_t { PairingInput, NameInput, AddressInput, UserInput, PasswordInput, ConnectInput };
    Q_ENUM(Input)

    explicit SetupModel(QObject *parent = nullptr);

    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    ~SetupModel() override;

    [[nodiscard]] AppState *app() const { return m_app; }
    void setApp(AppState *app);
    [[nodiscard]] SyncState *sync() const { return m_sync; }
    void setSync(SyncState *sync);
    [[nodiscard]] bool tv() const { return m_tv; }
    void setTv(bool tv);

    [[nodiscard]] SourceType type() const { return m_type; }
    [[nodiscard]] int typeIndex() const { return m_type == SourceType::m3u ? 1 : 0; }
    void setTypeIndex(int index);
    [[nodiscard]] bool xtream() const { return m_type == SourceType::xtream; }
    [[nodiscard]] const QString &name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] const QString &address() const { return m_address; }
    void setAddress(const QString &address);
    [[nodiscard]] const QString &user() const { return m_user; }
    void setUser(const QString &user);
    [[nodiscard]] const QString &password() const { return m_password; }
    void setPassword(const QString &password);
    [[nodiscard]] QString addressLabel() const;

    [[nodiscard]] bool loading() const;
    [[nodiscard]] QString loadError() const;
    [[nodiscard]] SavedSourcesModel *sources() { return &m_sources; }
    [[nodiscard]] bool pairingShown() const;
    [[nodiscard]] bool pairingFirst() const { return m_tv && pairingShown(); }
    [[nodiscard]] bool accountShown() const;

    // The source Connect would add now, with the inputs rewritten from a provider link.
    [[nodiscard]] Source takeForm();
    // Connect: the form becomes a source that AppState adds; a saved source of the same name
    // that is another account is replaced only after the user agreed. Ends once handed over.
    QCoro::Task<> connectSource(QQuickItem *context);
    Q_INVOKABLE void submit(QQuickItem *context);
    // What has the focus as the screen opens: the pairing button where it comes first (TV mode),
    // else the first input still empty, else Connect.
    Q_INVOKABLE [[nodiscard]] int firstFocus() const;
    // Return in an input, as in any desktop form: the next input shown takes the focus, and the
    // last one connects. Answers the input to focus next, or -1: after connecting, and in TV mode,
    // where the field only goes back to its box.
    Q_INVOKABLE int inputSubmitted(int input, QQuickItem *context);
    // Test connection: false when there was nothing to test (a notice says so).
    Q_INVOKABLE bool testConnection(QQuickItem *context);
    // A saved source's row: asks for its password when this device has none, else loads it.
    QCoro::Task<> openSource(QQuickItem *context, int row);
    Q_INVOKABLE void tapSource(QQuickItem *context, int row);
    // The bin of a row: removes the source and its stored password once the user agreed.
    QCoro::Task<bool> deleteSource(QQuickItem *context, int row);
    Q_INVOKABLE void askDelete(QQuickItem *context, int row);
    Q_INVOKABLE void tryDemo();
    // "Set up from your phone": the source a phone sent is added as Connect adds the form's,
    // asking first before it replaces another account of the same name. Ends once handed over.
    QCoro::Task<> pairSource(QQuickItem *context);
    Q_INVOKABLE void openPairing(QQuickItem *context);
    Q_INVOKABLE void openAccount(QQuickItem *context);
    Q_INVOKABLE void openFreePlaylists();

Q_SIGNALS:
    void navigatorChanged();
    void appChanged();
    void syncChanged();
    void tvChanged();
    void formChanged();
    void stateChanged();

private:
    void follow();

    QPointer<AppState> m_app;
    QPointer<SyncState> m_sync;
    QPointer<Navigator> m_navigator;
    bool m_tv = false;
    SourceType m_type = SourceType::xtream;
    QString m_name;
    QString m_address;
    QString m_user;
    QString m_password;
    SavedSourcesModel m_sources;
};

} // namespace brintle
