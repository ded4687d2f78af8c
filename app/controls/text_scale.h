#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace brintle {

// The text scale of the whole interface (the setting "uiScale"), which text sizes multiply in.
// One value for everything, sheets and dialogs outside the item tree included; the root sets it.
class TextScale : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double factor READ factor WRITE setFactor NOTIFY factorChanged FINAL)

public:
    [[nodiscard]] static TextScale *instance();
    static TextScale *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] double factor() const { return m_factor; }
    // Scales that are not positive numbers stay at 1.
    void setFactor(double factor);

Q_SIGNALS:
    void factorChanged();

private:
    TextScale() = default;
    double m_factor = 1.0;
};

} // namespace brintle
