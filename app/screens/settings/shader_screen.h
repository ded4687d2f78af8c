#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class SettingsState;

// The picture shaders as the shader screen and the player's shader sheet list them: switches,
// the order, deleting the user's own shaders and adding one. Everything lives in the settings;
// the list is rebuilt whenever they change.
class ShaderScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ShaderScreenModel)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY changed FINAL)
    // One map per shader in running order: "id", "name", "desc" (built-in only), "builtIn", "on".
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed FINAL)
    // The row lifted to be moved with the arrow keys (a remote has no drag); -1 for none.
    Q_PROPERTY(int lifted READ lifted NOTIFY liftedChanged FINAL)

public:
    explicit ShaderScreen(QObject *parent = nullptr);

    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] QVariantList rows() const;

    // Switches a shader on or off.
    Q_INVOKABLE void toggle(const QString &id);
    // Deletes one of the user's own shaders, switching it off too; built-ins stay.
    Q_INVOKABLE void remove(const QString &id);
    // The row at `from` moves to `to`, and the order of all rows is stored.
    Q_INVOKABLE void move(int from, int to);
    [[nodiscard]] int lifted() const { return m_lifted; }
    // Lifts a row for moving, or sets it down again when it is the lifted one.
    Q_INVOKABLE void lift(int row);
    // A key on a row: Up or Down move the lifted row, or any row with Ctrl held, by one place;
    // OK, Enter, Escape or Back set a lifted row down. The row the focus belongs on after the
    // key; -1 when the key is not for moving (it keeps its usual meaning).
    Q_INVOKABLE int moveKey(int row, int key, int modifiers);
    // Adds a shader switched off, last; the notice to show when the source is no hook shader,
    // else an empty text.
    Q_INVOKABLE QString add(const QString &name, const QString &source);
    // The add dialog over `context`; a refused source shows its notice there.
    Q_INVOKABLE void addCustom(QQuickItem *context);

    // The clock that names new shaders, in milliseconds since the epoch; none is the system's.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    void changed();
    // A switch was turned.
    void switched();
    void liftedChanged();

private:
    QCoro::Task<> runAddDialog(QQuickItem *context);

    QPointer<SettingsState> m_settings;
    std::function<qint64()> m_clock;
    QMetaObject::Connection m_watch;
    int m_lifted = -1;
};

} // namespace brintle
