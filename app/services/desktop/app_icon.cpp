/*
 * Describes the selectable icons from one table and sends the picture of the chosen one to the
 * host. The icon's value indexes the table, its name leads to the picture's path, and the service
 * reads that resource, passes the bytes over the engine's channel and waits for the answer.
 */
#include "services/desktop/app_icon.h"

#include "engine/ui_engine.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAppIcon, "brintle.app_icon")

namespace brintle {

namespace {

// The name is both the stored setting and the picture's file name, so changing it loses saved
// choices and needs a renamed picture.
struct IconRow {
    const char *name;
    const char *label;
    const char *description;
};

// Row i describes the icon with value i.
constexpr IconRow kIcons[AppIcon::count] = {
    {"crown", "Crown", "A crown with a play button cut out of it."},
    {"bold", "Bold B", "A heavy B with a play button in its bowl."},
    {"signal", "Signal", "A play button sending out waves."},
    {"screen", "Screen", "A TV with a play button."},
};

} // namespace

// The comparison is case-sensitive: "signal" finds its icon, while "Signal" or an empty key gives
// crown.
AppIcon AppIcon::fromKey(const QString &key)
{
    for (const AppIcon icon : values()) {
        if (icon.name() == key)
            return icon;
    }
    return crown;
}

const std::array<AppIcon, AppIcon::count> &AppIcon::values()
{
    static constexpr std::array<AppIcon, count> all{crown, bold, signal, screen};
    return all;
}

QString AppIcon::name() const
{
    return QString::fromLatin1(kIcons[m_value].name);
}

QString AppIcon::label() const
{
    return QString::fromLatin1(kIcons[m_value].label);
}

QString AppIcon::description() const
{
    return QString::fromLatin1(kIcons[m_value].description);
}

QString AppIcon::asset() const
{
    return QStringLiteral("assets/app_icons/") + name() + QStringLiteral(".png");
}

QString AppIcon::resourcePath() const
{
    return QStringLiteral(":/") + asset();
}

AppIconService::AppIconService(UiEngine *engine) : m_engine(engine) {}

QCoro::Task<bool> AppIconService::set(AppIcon icon)
{
    QFile file(icon.resourcePath());
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcAppIcon) << "the icon picture is missing:" << icon.asset();
        co_return false;
    }
    const QByteArray bytes = file.readAll();
    // The pointer clears itself when the engine is destroyed, so a late call ends as a plain
    // failure.
    if (!m_engine)
        co_return false;
    const QVariant reply =
        co_await m_engine->channel(QString::fromLatin1(kChannel))->invoke(QStringLiteral("setDockIcon"), bytes);
    // The type is tested first because toBool would also accept other replies, such as a non-zero
    // number.
    co_return (reply.typeId() == QMetaType::Bool && reply.toBool());
}

QCoro::Task<> AppIconService::restore(AppIcon icon)
{
    if (!co_await set(icon))
        qCInfo(lcAppIcon) << "the dock icon stays as it was";
}

QCoro::Task<std::optional<AppIcon>> AppIconService::current()
{
    co_return std::nullopt;
}

} // namespace brintle
