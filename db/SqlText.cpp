#include "db/SqlText.h"

QString QuoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString Placeholders(int count) {
    QString text;
    text.reserve(count * 2);
    for (int i = 0; i < count; ++i)
        text += i ? QStringLiteral(",?") : QStringLiteral("?");
    return text;
}

QList<QStringList> ChunkValues(const QStringList& values, int maxPerChunk) {
    QList<QStringList> chunks;
    const int size = maxPerChunk > 0 ? maxPerChunk : 999;
    for (qsizetype i = 0; i < values.size(); i += size)
        chunks.append(values.mid(i, size));
    return chunks;
}
