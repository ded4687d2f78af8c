#pragma once

#include "navigation/navigator.h"
#include "screens/lists/list_page.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <optional>
#include <vector>

class QQuickItem;

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")

namespace brintle {

class AppState;

// Behind CollectionsScreen.qml: one row per collection in stored order, with how many of its
// titles the library shows and how many it keeps, and new, renamed and deleted collections.
class CollectionsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ app WRITE setApp NOTIFY appChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    // {name, subtitle} per collection.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed FINAL)
    Q_PROPERTY(bool empty READ empty NOTIFY changed FINAL)

public:
    struct Row {
        QString name;
        QString subtitle;
    };

    explicit CollectionsModel(QObject *parent = nullptr);

    [[nodiscard]] AppState *app() const;
    void setApp(AppState *app);
    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    [[nodiscard]] std::vector<Row> rowList() const;
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] bool empty() const;

    // The notice to show, or nothing.
    [[nodiscard]] std::optional<QString> createNamed(const QString &name);
    // Any answer renames, the present name too: a rename moves the collection last.
    [[nodiscard]] std::optional<QString> renameTo(const QString &present, const QString &name);

    Q_INVOKABLE bool open(const QString &name);
    Q_INVOKABLE void newCollection(QQuickItem *context);
    Q_INVOKABLE void rename(QQuickItem *context, const QString &name);
    Q_INVOKABLE void remove(QQuickItem *context, const QString &name);

Q_SIGNALS:
    void appChanged();
    void navigatorChanged();
    void changed();

private:
    QCoro::Task<> askDelete(QQuickItem *context, QString name);

    QPointer<AppState> m_app;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_changes;
};

// Behind CollectionScreen.qml: the shown titles of one collection. A long press takes a title out
// at once, with a notice and no undo. A collection that is gone shows nothing.
class CollectionModel : public brintle::ListPage
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)

public:
    explicit CollectionModel(QObject *parent = nullptr);

    [[nodiscard]] const QString &name() const { return m_name; }
    void setName(const QString &name);

    Q_INVOKABLE bool open(int index);
    // Takes the title out of the collection and says so; false when there is no such title.
    Q_INVOKABLE bool removeAt(QQuickItem *context, int index);

Q_SIGNALS:
    void nameChanged();

protected:
    void rebuild() override;

private:
    QString m_name;
};

} // namespace brintle
