#include "db/ConnectionOptions.h"

QString ServerAddress::Text() const {
    const QString where = (host.isEmpty() ? QStringLiteral("localhost") : host) + QLatin1Char(':') +
                          QString::number(port) + QLatin1Char('/') + database;
    return user.isEmpty() ? where : user + QLatin1Char('@') + where;
}
