#include "l10n/l10n.h"
#include "widgets/net_image.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

// Linking App registers its QML modules; the engine only needs to find them in resources.
// Network pictures go through the picture cache as at boot, kept in a folder of the run, and a
// language change translates what is shown again, as in the program.
class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        static QTemporaryDir pictures;
        m_caches.push_back(brintle::NetImageProvider::install(*engine, {}, pictures.path()));
        brintle::followLanguage(*engine);
    }

private:
    std::vector<std::shared_ptr<brintle::NetImageCache>> m_caches;
};

QUICK_TEST_MAIN_WITH_SETUP(brintle, Setup)

#include "qml_test_main.moc"
