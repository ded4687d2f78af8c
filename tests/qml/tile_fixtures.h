#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariant>

// Catalog items for tile tests, as the item lists hand them to QML.
class TileFixture : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit TileFixture(QObject *parent = nullptr) : QObject(parent) {}

    // kind: "live", "movie" or "series"; an empty poster means none.
    Q_INVOKABLE static QVariant item(const QString &kind, const QString &id, const QString &name,
                                     const QString &poster = {});
};
