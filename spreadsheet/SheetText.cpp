/*
 * Cuts the text first, then replaces characters one unit for one, so the result never outgrows the
 * limit.
 */
#include "spreadsheet/SheetText.h"

namespace {

bool XmlCarries(char16_t c) {
    return c >= 0x20 ? c != 0xFFFE && c != 0xFFFF : c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

QString SheetText::Cleaned(const QString& text, qsizetype maxLength) {
    QString cleaned = text;
    if (cleaned.size() > maxLength) {
        cleaned.truncate(std::max<qsizetype>(maxLength, 0));
        // A cut inside a pair leaves its high half last; it is dropped here, or it would become
        // U+FFFD below.
        if (!cleaned.isEmpty() && cleaned.back().isHighSurrogate())
            cleaned.chop(1);
    }
    for (qsizetype i = 0; i < cleaned.size(); ++i) {
        const QChar c = cleaned.at(i);
        if (c.isHighSurrogate() && i + 1 < cleaned.size() && cleaned.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || !XmlCarries(c.unicode()))
            cleaned[i] = QChar::ReplacementCharacter;
    }
    return cleaned;
}
