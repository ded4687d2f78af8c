#pragma once

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariantMap>

namespace brintle {

// Builds `component` with `properties` and lays it over its whole area. A component that fails
// to build is replaced by `errorPanel`, built with the redacted error as its `text`, so one
// broken part never takes the rest of the window with it. Changes after the first build are
// built once on the next turn of the event loop, so a component and its properties that change
// together are never built one with the other's old value.
class ScreenPart : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlComponent *component READ component WRITE setComponent NOTIFY componentChanged FINAL)
    Q_PROPERTY(QQmlComponent *errorPanel READ errorPanel WRITE setErrorPanel NOTIFY errorPanelChanged FINAL)
    Q_PROPERTY(QVariantMap properties READ properties WRITE setProperties NOTIFY propertiesChanged FINAL)
    Q_PROPERTY(QQuickItem *item READ item NOTIFY loaded FINAL)
    // The redacted error of the last build; empty when it succeeded.
    Q_PROPERTY(QString error READ error NOTIFY loaded FINAL)

public:
    explicit ScreenPart(QQuickItem *parent = nullptr);
    ~ScreenPart() override;

    [[nodiscard]] QQmlComponent *component() const { return m_component; }
    void setComponent(QQmlComponent *component);
    [[nodiscard]] QQmlComponent *errorPanel() const { return m_errorPanel; }
    void setErrorPanel(QQmlComponent *panel);
    [[nodiscard]] QVariantMap properties() const { return m_properties; }
    void setProperties(const QVariantMap &properties);
    [[nodiscard]] QQuickItem *item() const { return m_item; }
    [[nodiscard]] QString error() const { return m_error; }

Q_SIGNALS:
    void componentChanged();
    void errorPanelChanged();
    void propertiesChanged();
    void loaded();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void load();
    void loadLater();
    // Creates `component` in this item's context; null, with the error text, when it cannot be built.
    QQuickItem *build(QQmlComponent *component, const QVariantMap &properties, QString *error);
    void drop();

    QPointer<QQmlComponent> m_component;
    QPointer<QQmlComponent> m_errorPanel;
    QVariantMap m_properties;
    QPointer<QQuickItem> m_item;
    QString m_error;
    bool m_loadPending = false;
};

} // namespace brintle
