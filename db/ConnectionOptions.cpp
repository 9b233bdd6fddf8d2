/*
 * Builds a server's address text for display, with localhost for an empty host and no "@" without
 * a user.
 */
#include "db/ConnectionOptions.h"

QString ServerAddress::Where() const {
    return (host.isEmpty() ? QStringLiteral("localhost") : host) + QLatin1Char(':') + QString::number(port) +
           QLatin1Char('/') + database;
}

QString ServerAddress::Text() const {
    return user.isEmpty() ? Where() : user + QLatin1Char('@') + Where();
}
