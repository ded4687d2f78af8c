/*
 * Turns encoded image bytes sent over a method channel into the application's window icon, and
 * answers the sender true or false through the reply callback.
 */
#include "app_icon_channel.h"

#include "engine/ui_engine.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace brintle {

void openAppIconChannel(UiEngine *engine)
{
    engine->channel(QString::fromLatin1(kAppIconChannel))
        ->setHandler([](const QString &method, const QVariant &argument, const MethodChannel::Reply &reply) {
            // The type must match exactly: a string argument is refused here, not converted to
            // bytes.
            if (method != QLatin1String("setDockIcon") || argument.typeId() != QMetaType::QByteArray) {
                reply(false);
                return;
            }
            const QImage image = QImage::fromData(argument.toByteArray());
            if (image.isNull()) {
                reply(false);
                return;
            }
            QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
            reply(true);
        });
}

} // namespace brintle
