#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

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

public:
    explicit ShaderScreen(QObject *parent = nullptr);

    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    // Null: the application's own settings.
    void setSettings(SettingsState *settings);
    [[nodiscard]] QVariantList rows() const;

    // Switches a shader on or off.
    Q_INVOKABLE void toggle(const QString &id);
    // Deletes one of the user's own shaders, switching it off too; built-ins stay.
    Q_INVOKABLE void remove(const QString &id);
    // The row at `from` moves to `to`, and the order of all rows is stored.
    Q_INVOKABLE void move(int from, int to);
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

private:
    QCoro::Task<> runAddDialog(QQuickItem *context);

    QPointer<SettingsState> m_settings;
    std::function<qint64()> m_clock;
    QMetaObject::Connection m_watch;
};

} // namespace brintle
