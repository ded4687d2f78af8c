#include "ui_engine.h"

#include "start_phases.h"

#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcEngine, "brintle.engine")

namespace brintle {

namespace {
UiEngine *g_instance = nullptr;
}

UiEngine::UiEngine(QObject *parent) : QObject(parent), m_qml(std::make_unique<QQmlApplicationEngine>()), m_plugins(this)
{
    // Our QML modules live in the library's resources.
    m_qml->addImportPath(QStringLiteral("qrc:/qt/qml"));
    g_instance = this;
}

UiEngine::~UiEngine()
{
    if (m_root)
        delete m_root.data();
    if (g_instance == this)
        g_instance = nullptr;
}

UiEngine *UiEngine::instance()
{
    return g_instance;
}

MethodChannel *UiEngine::channel(const QString &name)
{
    auto it = m_channels.find(name);
    if (it != m_channels.end())
        return it.value();
    auto *created = new MethodChannel(name, this);
    m_channels.insert(name, created);
    return created;
}

void UiEngine::setWindow(QQuickWindow *window)
{
    m_window = window;
}

QQuickItem *UiEngine::showRoot(const QString &module, const QString &type, const QVariantMap &properties)
{
    // By its type name in the module: where the module keeps the file is the module's own business.
    QQmlComponent component(m_qml.get());
    component.setData(QStringLiteral("import %1\n%2 {}\n").arg(module, type).toUtf8(), QUrl());
    if (!component.isReady()) {
        qCWarning(lcEngine) << "cannot show" << type << component.errorString();
        return nullptr;
    }
    QObject *object = component.createWithInitialProperties(properties);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qCWarning(lcEngine) << "cannot show" << type << component.errorString();
        delete object;
        return nullptr;
    }
    if (m_root)
        m_root->deleteLater();
    m_root = item;
    if (m_window) {
        item->setParentItem(m_window->contentItem());
        item->setSize(m_window->contentItem()->size());
        connect(m_window->contentItem(), &QQuickItem::widthChanged, item,
                [this, item] { item->setWidth(m_window->contentItem()->width()); });
        connect(m_window->contentItem(), &QQuickItem::heightChanged, item,
                [this, item] { item->setHeight(m_window->contentItem()->height()); });
        // A root that is a focus scope hands the keys on to what its screen focused; a plain item
        // given the focus would take it from that control.
        if (item->isFocusScope())
            item->forceActiveFocus();
    }
    StartPhases::reach(QStringLiteral("root shown"));
    Q_EMIT rootChanged();
    return item;
}

} // namespace brintle
