#include "report/FieldReference.h"

namespace Report {

namespace {

// The reference that starts at `from` ('[' of [d."Column"]): its dataset and column and the position after
// its closing bracket, or false when the text there is not a complete reference.
bool MatchReference(const QString& text, qsizetype from, TextPart* part, qsizetype* end) {
    // Shortest reference: [d."X"] (7 characters).
    if (from + 7 > text.size())
        return false;
    const QChar dataset = text[from + 1];
    if ((dataset != QLatin1Char('d') && dataset != QLatin1Char('t')) || text[from + 2] != QLatin1Char('.') ||
        text[from + 3] != QLatin1Char('"'))
        return false;
    const qsizetype close = text.indexOf(QLatin1Char('"'), from + 4);
    if (close < 0 || close == from + 4 || close + 1 >= text.size() || text[close + 1] != QLatin1Char(']'))
        return false;
    const QString column = text.mid(from + 4, close - from - 4);
    // A column name never spans lines or holds brackets; such text is something else.
    for (const QChar c : column) {
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            return false;
    }
    part->literal.clear();
    part->dataset = QString(dataset);
    part->column = column;
    *end = close + 2;
    return true;
}

} // namespace

QList<TextPart> ParseText(const QString& text) {
    QList<TextPart> parts;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            literal += QStringView(text).mid(i);
            break;
        }
        literal += QStringView(text).mid(i, open - i);
        TextPart reference;
        qsizetype end = 0;
        if (MatchReference(text, open, &reference, &end)) {
            if (!literal.isEmpty())
                parts.append(TextPart{literal, {}, {}});
            literal.clear();
            parts.append(reference);
            i = end;
        } else {
            literal += QLatin1Char('[');
            i = open + 1;
        }
    }
    if (!literal.isEmpty())
        parts.append(TextPart{literal, {}, {}});
    return parts;
}

QString Reference(const QString& dataset, const QString& column) {
    return QStringLiteral("[%1.\"%2\"]").arg(dataset, column);
}

} // namespace Report
