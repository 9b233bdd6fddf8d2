#pragma once

#include "db/ResultSet.h"

#include <QList>
#include <QStringList>
#include <QVariant>

// Fills a result set as a query would, without a database: each value keeps its type (a null QVariant is
// null, a QByteArray a blob, integers and doubles stay numbers, anything else is text).
void FillResultSet(ResultSet& set, const QStringList& fields, const QList<QVariantList>& rows);
