#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QVariantMap>

namespace brintle {

// Builds the component at `source` with `properties` and lays it over its whole area. A
// component that fails to build is replaced by the error panel with the redacted error, so one
// broken part never takes the rest of the window with it.
class ScreenPart : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged FINAL)
    Q_PROPERTY(QVariantMap properties READ properties WRITE setProperties NOTIFY propertiesChanged FINAL)
    Q_PROPERTY(QQuickItem *item READ item NOTIFY loaded FINAL)
    // The redacted error of the last build; empty when it succeeded.
    Q_PROPERTY(QString error READ error NOTIFY loaded FINAL)

public:
    explicit ScreenPart(QQuickItem *parent = nullptr);
    ~ScreenPart() override;

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    [[nodiscard]] QVariantMap properties() const { return m_properties; }
    void setProperties(const QVariantMap &properties);
    [[nodiscard]] QQuickItem *item() const { return m_item; }
    [[nodiscard]] QString error() const { return m_error; }

    static constexpr auto kErrorPanel = "qrc:/qt/qml/Brintle/widgets/ErrorPanel.qml";

Q_SIGNALS:
    void sourceChanged();
    void propertiesChanged();
    void loaded();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void load();
    // Creates `url` in this item's context; null, with the error text, when it cannot be built.
    QQuickItem *build(const QUrl &url, const QVariantMap &properties, QString *error);
    void drop();

    QUrl m_source;
    QVariantMap m_properties;
    QPointer<QQuickItem> m_item;
    QString m_error;
};

} // namespace brintle
