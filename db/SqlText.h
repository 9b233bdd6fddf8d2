#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Pieces of SQL text made from names and counts, never from a user's values (those are bound parameters).

// An identifier (table or column name taken from the database or the code) quoted for SQL.
QString QuoteIdentifier(const QString& name);
// "?,?,?" for n values, for an IN (...) list.
QString Placeholders(int count);
// Values cut into pieces of at most maxPerChunk (SQLite takes at most 999 parameters per statement).
QList<QStringList> ChunkValues(const QStringList& values, int maxPerChunk = 999);
// The texts of a list of SQL text literals joined by "," as the receipt grids keep the ticked receipts
// ("'A1','O''5'" gives A1 and O'5). Text outside quotes is ignored.
QStringList ParseQuotedList(const QString& text);
