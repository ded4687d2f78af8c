#include "probe_commands.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == QLatin1String("xmltv"))
        return probeXmltv(args);
    std::fprintf(stderr, "usage: catalog-probe xmltv FILE|URL [--from EPOCH --to EPOCH]\n");
    return 2;
}
