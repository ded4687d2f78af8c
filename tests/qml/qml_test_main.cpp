#include <QQmlEngine>
#include <QtQuickTest>

// Linking App registers its QML modules; the engine only needs to find them in resources.
class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }
};

QUICK_TEST_MAIN_WITH_SETUP(brintle, Setup)

#include "qml_test_main.moc"
