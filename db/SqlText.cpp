/*
 * Builds and takes apart small pieces of SQL text: quoted names, placeholder lists, chunks of
 * values and lists of text literals. The functions share no state and do not call one another.
 */
#include "db/SqlText.h"

QString QuoteIdentifier(const QString& name) {
    QString quoted = name;
    // A quote inside the name is doubled so that it cannot end the identifier: a"b becomes "a""b".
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
    // 2000 values give chunks of 999, 999 and 2. A step of 0 would keep the loop from advancing,
    // hence the fallback.
    const int size = maxPerChunk > 0 ? maxPerChunk : 999;
    for (qsizetype i = 0; i < values.size(); i += size)
        chunks.append(values.mid(i, size));
    return chunks;
}

QStringList ParseQuotedList(const QString& text) {
    QStringList values;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text.at(i) != QLatin1Char('\'')) {
            ++i;
            continue;
        }
        QString value;
        ++i;
        while (i < n) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\'')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('\'')) {
                    value += c;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            value += c;
            ++i;
        }
        // A literal without its closing quote runs to the end of the text and is still kept.
        values.append(value);
    }
    return values;
}
