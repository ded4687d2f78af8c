/*
 * Lists, switches, reorders, adds and deletes shaders, with SettingsState holding the lists. Each
 * edit copies the list it needs, changes the copy and passes it to setShaders(), naming only the
 * fields it touches. The settings' changed signal is passed on as this object's own, so views know
 * to read rows() again. The row carried by key is kept here in m_lifted: lift() picks it up or
 * puts it down and moveKey() takes it along. addCustom() runs the dialog, whose fields go to
 * add().
 */
#include "screens/settings/shader_screen.h"

#include "controls/key_table.h"
#include "controls/popup_layer.h"
#include "controls/toast.h"
#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"
#include "state/settings_state.h"

#include <QDateTime>

namespace brintle {

ShaderScreen::ShaderScreen(QObject *parent) : QObject(parent) {}

void ShaderScreen::setSettings(SettingsState *settings)
{
    if (settings == m_settings)
        return;
    // Drops the connection to the former settings; on the first call the handle is empty and
    // nothing happens.
    disconnect(m_watch);
    m_settings = settings;
    if (m_settings)
        m_watch = connect(m_settings, &SettingsState::changed, this, &ShaderScreen::changed);
    Q_EMIT changed();
}

QVariantList ShaderScreen::rows() const
{
    QVariantList list;
    if (!m_settings)
        return list;
    const QStringList &enabled = m_settings->enabledShaders();
    for (const ShaderDef &shader : m_settings->shaders()) {
        list << QVariantMap{{QStringLiteral("id"), shader.id},
                            {QStringLiteral("name"), shader.name},
                            {QStringLiteral("desc"), shader.builtIn ? shader.desc : QString()},
                            {QStringLiteral("builtIn"), shader.builtIn},
                            {QStringLiteral("on"), enabled.contains(shader.id)}};
    }
    return list;
}

void ShaderScreen::toggle(const QString &id)
{
    if (!m_settings)
        return;
    // A shader switched on goes to the end of the enabled list; switching it off removes each
    // occurrence of its id.
    QStringList enabled = m_settings->enabledShaders();
    if (enabled.contains(id))
        enabled.removeAll(id);
    else
        enabled << id;
    m_settings->setShaders({.enabled = enabled});
    Q_EMIT switched();
}

void ShaderScreen::remove(const QString &id)
{
    if (!m_settings)
        return;
    std::vector<ShaderDef> custom = m_settings->customShaders();
    const auto gone = std::remove_if(custom.begin(), custom.end(), [&](const ShaderDef &s) { return s.id == id; });
    // An id that is not among the custom shaders ends here, before anything is written.
    if (gone == custom.end())
        return;
    custom.erase(gone, custom.end());
    QStringList enabled = m_settings->enabledShaders();
    // The id leaves the enabled list in the same write, so that list does not keep naming a
    // deleted shader.
    enabled.removeAll(id);
    m_settings->setShaders({.custom = std::move(custom), .enabled = enabled});
}

void ShaderScreen::move(int from, int to)
{
    if (!m_settings)
        return;
    // Rows count through shaders(), as in rows(), so the positions match what is shown. The whole
    // order is written: moving 0 to 2 in a, b, c stores b, c, a.
    QStringList ids;
    for (const ShaderDef &shader : m_settings->shaders())
        ids << shader.id;
    if (from < 0 || from >= ids.size() || to < 0 || to >= ids.size() || from == to)
        return;
    ids.move(from, to);
    m_settings->setShaders({.order = ids});
}

void ShaderScreen::lift(int row)
{
    // Lifting the lifted row again puts it down: lift(3) carries row 3, a second lift(3) gives -1,
    // none.
    const int lifted = row == m_lifted ? -1 : row;
    if (lifted == m_lifted)
        return;
    m_lifted = lifted;
    Q_EMIT liftedChanged();
}

// Answers the row that should have the focus, or -1 when the key is not used here. An arrow moves
// the shader if its row is lifted or Ctrl is held: up on a lifted row 2 answers 1.
int ShaderScreen::moveKey(int row, int key, int modifiers)
{
    // The check for 0 or more keeps row -1 from matching an m_lifted of -1, which means none.
    const bool held = row >= 0 && row == m_lifted;
    const KeyRole role = keyRole(key);
    if (role == KeyRole::up || role == KeyRole::down) {
        if (!held && !(modifiers & Qt::ControlModifier))
            return -1;
        const int to = row + (role == KeyRole::up ? -1 : 1);
        if (!m_settings || to < 0 || to >= int(m_settings->shaders().size()))
            return row; // at an end of the list the key is spent, so the focus stays on the row
        move(row, to);
        if (held) {
            // The mark follows the shader to its new row; otherwise the next arrow would find the
            // row not held and move nothing.
            m_lifted = to;
            Q_EMIT liftedChanged();
        }
        return to;
    }
    if (held && (role == KeyRole::activate || role == KeyRole::back)) {
        // The row is the lifted one, so lift() puts it down. Back does the same as activate: moves
        // already made stay.
        lift(row);
        return row;
    }
    return -1;
}

QString ShaderScreen::add(const QString &name, const QString &source)
{
    const QString src = source.trimmed();
    // Looks for the two pieces of text only; the shader is not parsed. The answer is the refusal
    // to show, and an empty string means none.
    if (!src.contains(QStringLiteral("//!HOOK")) || !src.contains(QStringLiteral("hook()")))
        return brintle::tr(QStringLiteral("That does not look like an mpv hook shader (needs //!HOOK and hook())."));
    if (!m_settings)
        return {};
    // The time in milliseconds makes the id: a clock at 5000 gives "custom_5000".
    const qint64 now = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
    ShaderDef shader;
    shader.id = QStringLiteral("custom_") + QString::number(now);
    // A blank name is replaced by the translation in use now, which is stored and does not follow
    // a later change of language.
    shader.name = name.trimmed().isEmpty() ? brintle::tr(QStringLiteral("Custom shader")) : name.trimmed();
    shader.src = src;
    std::vector<ShaderDef> custom = m_settings->customShaders();
    custom.push_back(std::move(shader));
    m_settings->setShaders({.custom = std::move(custom)});
    return {};
}

void ShaderScreen::addCustom(QQuickItem *context)
{
    detach(runAddDialog(context), QStringLiteral("shader add"));
}

QCoro::Task<> ShaderScreen::runAddDialog(QQuickItem *context)
{
    // The screen and the item may both be destroyed while the dialog is open, so each is checked
    // again before use.
    QPointer<ShaderScreen> self(this);
    QPointer<QQuickItem> where(context);
    const QVariant answer = co_await openPopup(context, Popup::Kind::ShaderAdd, QVariantMap());
    const QVariantMap fields = answer.toMap();
    // A dismissed dialog without an `ok` field reads as false and adds nothing.
    if (!self || !fields.value(QStringLiteral("ok")).toBool())
        co_return;
    const QString refused =
        add(fields.value(QStringLiteral("name")).toString(), fields.value(QStringLiteral("source")).toString());
    // add() has run by now; a hidden or destroyed item only costs the message.
    if (!refused.isEmpty() && where && where->isVisible())
        toast(where, refused);
}

} // namespace brintle
