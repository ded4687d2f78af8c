#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <vector>

class QQuickItem;

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")

namespace brintle {

class AppState;

// Behind EditedChannelsScreen.qml: every channel the user renamed, hid or pinned, pins first in
// pin order and then the other edits in stored order; pins move up and down, and a channel's
// changes, or every channel's, are undone together.
class EditedChannelsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ app WRITE setApp NOTIFY appChanged FINAL)
    // {key, name, status, icon, up, down} per row.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed FINAL)
    Q_PROPERTY(bool empty READ empty NOTIFY changed FINAL)

public:
    struct Row {
        QString key;
        QString name;
        QString status;
        QString icon;
        bool up = false;
        bool down = false;
    };

    explicit EditedChannelsModel(QObject *parent = nullptr);

    [[nodiscard]] AppState *app() const;
    void setApp(AppState *app);

    [[nodiscard]] QStringList keys() const;
    // The new name, else the provider's name kept with the edit, else the shown channel's name,
    // else the key.
    [[nodiscard]] QString nameOf(const QString &key) const;
    // "Pinned (n)", "Hidden" and "Was "…"" as they apply, English in every language.
    [[nodiscard]] QString statusOf(const QString &key) const;
    [[nodiscard]] std::vector<Row> rowList() const;
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] bool empty() const { return keys().isEmpty(); }

    Q_INVOKABLE void moveUp(const QString &key);
    Q_INVOKABLE void moveDown(const QString &key);
    Q_INVOKABLE void undo(const QString &key);
    // Asks first; true when every edit went.
    QCoro::Task<bool> askUndoAll(QQuickItem *context);
    Q_INVOKABLE void undoAll(QQuickItem *context);

Q_SIGNALS:
    void appChanged();
    void changed();

private:
    QPointer<AppState> m_app;
    QMetaObject::Connection m_changes;
};

} // namespace brintle
