/*
 * Turns a report template and its data into pages of drawing steps, measured in millimetres. The
 * CompiledTemplate constructor prepares each printable item once: content that is the same for
 * every receipt becomes finished steps, while content with "d" values keeps a base step plus what
 * must be looked up. Layout then fills these in for one record, and LayoutAll spreads the records
 * over the cells of successive pages. The result sets are held by pointer and must outlive the
 * compiled template. Decoded pictures and shrunk font sizes are cached during const calls without
 * a lock, so one instance serves one thread at a time.
 */
#include "report/ReportLayout.h"

#include "report/FieldReference.h"
#include "report/ReportText.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Report {

namespace {

// ---- value formats -------------------------------------------------------------------------------

// A number as decimal digits: sign, integer digits, fraction digits ("-1200.5" → true, "1200", "5").
struct Decimal {
    bool negative = false;
    // Either part may be empty: ".5" has no integer digits, "5" no fraction digits.
    QString integer;
    QString fraction;
};

// Keeps the digits as text so that plain amounts do not pass through a double. Blank text, a lone
// sign or a lone point match the pattern without holding a digit; they then fail the double
// conversion too and give nothing.
std::optional<Decimal> ParseDecimal(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
    QString t = text.trimmed();
    QRegularExpressionMatch m = plain.match(t);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0)) {
        // Exponents and the like: through a double, written out without exponent.
        bool ok = false;
        const double value = t.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        // "1e3" becomes "1000.000000000000", which the plain pattern can split.
        t = QString::number(value, 'f', 12);
        m = plain.match(t);
        if (!m.hasMatch())
            return std::nullopt;
    }
    Decimal d;
    d.negative = m.captured(1) == QLatin1String("-");
    d.integer = m.captured(2);
    d.fraction = m.captured(3);
    return d;
}

// Rounds to `decimals` fraction digits, halves away from zero, on the digits themselves: amounts stored as
// "1200.505000000" round as written, not as the nearest double would.
void Round(Decimal& d, int decimals) {
    // A fraction that is short enough is only padded: "5" with two decimals becomes "50".
    if (d.fraction.size() <= decimals) {
        d.fraction = d.fraction.leftJustified(decimals, QLatin1Char('0'));
        return;
    }
    // The first dropped digit alone decides: 2.3499 to one decimal looks at the 4 and stays 2.3.
    const bool up = d.fraction[decimals] >= QLatin1Char('5');
    // Integer and kept fraction form one string so that a carry can cross the point. 9.995 to two
    // decimals starts as "999", turns into "000" and gets a leading 1; splitting "1000" two from
    // the right gives 10.00.
    QString digits = d.integer + d.fraction.left(decimals);
    if (up) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        // The carry ran off the front. This also covers an empty string: ".7" to no decimals
        // becomes "1".
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
    }
    d.integer = digits.left(digits.size() - decimals);
    d.fraction = digits.right(decimals);
}

// Number patterns: an optional literal prefix and suffix around digits of "0", "#", "," and ".":
// "0.00", "#,##0.00", "0", "￥#,##0.00", "0.0#元". "0" is a digit always shown, "#" one shown when not zero,
// "," in the integer part groups thousands.
QString FormatNumber(const QString& value, const QString& pattern) {
    // Text that is no number is returned as it is, without the pattern's prefix and suffix, and so
    // is a value whose pattern has no digit sign.
    const auto parsed = ParseDecimal(value);
    if (!parsed)
        return value;
    qsizetype first = -1;
    for (qsizetype i = 0; i < pattern.size() && first < 0; ++i) {
        if (pattern[i] == QLatin1Char('0') || pattern[i] == QLatin1Char('#'))
            first = i;
    }
    if (first < 0)
        return value;
    // The number part of the pattern runs from the first digit sign over digit signs, commas and one point.
    qsizetype last = first;
    bool point = false;
    // A point belongs to the number only when a digit sign follows it; otherwise it starts the
    // suffix, so "0." prints 5 as "5.".
    while (last < pattern.size()) {
        const QChar c = pattern[last];
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(','))
            ++last;
        else if (c == QLatin1Char('.') && !point && last + 1 < pattern.size() &&
                 (pattern[last + 1] == QLatin1Char('0') || pattern[last + 1] == QLatin1Char('#'))) {
            point = true;
            ++last;
        } else
            break;
    }
    const QString numberPart = pattern.mid(first, last - first);
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last);
    const qsizetype dot = numberPart.indexOf(QLatin1Char('.'));
    const QString integerPart = dot < 0 ? numberPart : numberPart.left(dot);
    const QString fractionPart = dot < 0 ? QString() : numberPart.mid(dot + 1);
    const bool grouping = integerPart.contains(QLatin1Char(','));
    // Only the zeros set the minimum width; "#" before the point does not limit the digits shown,
    // so "0" still prints 1234 in full.
    const int minInteger = static_cast<int>(integerPart.count(QLatin1Char('0')));
    const int minFraction = static_cast<int>(fractionPart.count(QLatin1Char('0')));
    const int maxFraction = minFraction + static_cast<int>(fractionPart.count(QLatin1Char('#')));

    Decimal d = *parsed;
    Round(d, maxFraction);
    // Rounding filled the fraction up to its maximum; zeros standing in "#" places go again. With
    // "0.0#", 1.50 becomes 1.5 and 1.00 becomes 1.0.
    while (d.fraction.size() > minFraction && d.fraction.endsWith(QLatin1Char('0')))
        d.fraction.chop(1);
    // Stored leading zeros are dropped before padding, so the pattern alone decides how many
    // appear: "007" with "0" gives 7, and 0.5 with "#.00" gives .50.
    qsizetype zeros = 0;
    while (zeros < d.integer.size() && d.integer[zeros] == QLatin1Char('0'))
        ++zeros;
    d.integer.remove(0, zeros);
    if (d.integer.size() < minInteger)
        d.integer = d.integer.rightJustified(minInteger, QLatin1Char('0'));
    // A pattern of "#" signs alone would otherwise print zero as nothing.
    if (d.integer.isEmpty() && d.fraction.isEmpty())
        d.integer = QStringLiteral("0");
    // No sign on a value that rounds to zero.
    const QString digits = d.integer + d.fraction;
    // Must be tested after rounding: -0.004 with "0.00" has only zeros left and prints without its
    // sign.
    const bool zero =
        std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == QLatin1Char('0'); });
    if (grouping) {
        // Works from the right so that the positions still to come stay valid: 1234567 gets its
        // commas at 4 and then at 1, giving 1,234,567.
        for (qsizetype i = d.integer.size() - 3; i > 0; i -= 3)
            d.integer.insert(i, QLatin1Char(','));
    }
    QString number = d.integer;
    if (!d.fraction.isEmpty())
        number += QLatin1Char('.') + d.fraction;
    // The sign stands between prefix and digits: -1234.505 with "￥#,##0.00" gives "￥-1,234.51".
    return prefix + (d.negative && !zero ? QStringLiteral("-") : QString()) + number + suffix;
}

// Dates stored as yyyy-MM-dd or yyyy-MM-dd HH:mm:ss (a "T" between date and time is taken as well).
QString FormatDate(const QString& value, const QString& pattern) {
    const QString t = value.trimmed();
    // Whatever is not a recognised date is returned unchanged here and below, so the stored text
    // still shows on the receipt.
    if (t.size() < 10 || pattern.isEmpty())
        return value;
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return value;
    // A date without a time counts as midnight, which is what a pattern with hours then shows.
    QTime time(0, 0);
    const QString rest = t.mid(11);
    if (t.size() > 10) {
        if (t[10] != QLatin1Char(' ') && t[10] != QLatin1Char('T'))
            return value;
        // Each format has to match the whole rest of the text, so seconds, fractions of a second
        // or their absence need one of their own.
        for (const char* format : {"HH:mm:ss", "HH:mm:ss.zzz", "HH:mm"}) {
            time = QTime::fromString(rest, QLatin1String(format));
            if (time.isValid())
                break;
        }
        if (!time.isValid())
            return value;
    }
    // Day and month names, where a pattern asks for them, in Chinese; UTC so that no clock change of
    // the local time zone can shift the value.
    static const QLocale chinese(QLocale::Chinese, QLocale::China);
    return chinese.toString(QDateTime(date, time, Qt::UTC), pattern);
}

QString FormatValue(const QString& value, ValueFormat format, const QString& pattern) {
    switch (format) {
    case ValueFormat::Number:
        return FormatNumber(value, pattern);
    case ValueFormat::Date:
        return FormatDate(value, pattern);
    case ValueFormat::None:
        break;
    }
    return value;
}

const ResultSet* Dataset(const ReportData& data, const QString& name) {
    // A name other than "d" selects the "t" set. The result may be null, which callers have to
    // check.
    return name == QLatin1String("d") ? data.d : data.t;
}

// A dataset that can tell which columns it has: null or field-less ones cannot.
bool KnowsColumns(const ResultSet* set) {
    return set && set->FieldCount() > 0;
}

// The text of a "t" cell: its single row, or nothing when it has none.
QString TranslateText(const ResultSet* t, int field) {
    return t && t->RecordCount() > 0 ? t->Text(0, field) : QString();
}

bool Invisible(const QColor& color) {
    return !color.isValid() || color.alpha() == 0;
}

// The item's font with the template's defaults filled in.
FontSpec ResolvedFont(const FontSpec& font, const FontSpec& defaults) {
    FontSpec f = font;
    // An unset family or size falls back to the default, and the size to 10.5 pt when the default
    // has none either.
    if (f.family.isEmpty())
        f.family = defaults.family;
    if (f.sizePt <= 0)
        f.sizePt = defaults.sizePt > 0 ? defaults.sizePt : 10.5;
    // The style flags are combined with "or": a default that is bold makes every item bold, and an
    // item cannot switch that off.
    f.bold = f.bold || defaults.bold;
    f.italic = f.italic || defaults.italic;
    f.underline = f.underline || defaults.underline;
    return f;
}

DrawStep::Kind StepKind(ItemKind kind) {
    switch (kind) {
    case ItemKind::Text:
        return DrawStep::Kind::Text;
    case ItemKind::Image:
        return DrawStep::Kind::Image;
    case ItemKind::Line:
        return DrawStep::Kind::Line;
    case ItemKind::Rectangle:
        return DrawStep::Kind::Rectangle;
    case ItemKind::Barcode:
        return DrawStep::Kind::Barcode;
    }
    return DrawStep::Kind::Text;
}

// What is left of an item whose picture or barcode is missing: its frame and fill, if it has any.
bool ToFrameOnly(DrawStep& step) {
    // With neither frame nor fill nothing would remain to be drawn, so the caller drops the step.
    if (!step.frame.Any() && Invisible(step.fill))
        return false;
    step.kind = DrawStep::Kind::Rectangle;
    step.lineWidthMm = 0;
    step.image.reset();
    step.barcodeData.clear();
    step.text.clear();
    return true;
}

} // namespace

// Copies everything but the content: text, picture and barcode data are left for the caller to
// set.
DrawStep ItemStep(const ReportItem& item, int index, const FontSpec& defaults) {
    DrawStep step;
    step.kind = StepKind(item.kind);
    step.item = index;
    // A line keeps its corners as given because they are its end points; normalizing would turn a
    // rising diagonal into a falling one. The other kinds need a width and height that are not
    // negative.
    step.rectMm = item.kind == ItemKind::Line ? item.rectMm : item.rectMm.normalized();
    step.font = ResolvedFont(item.font, defaults);
    step.color = item.color;
    step.hAlign = item.hAlign;
    step.vAlign = item.vAlign;
    step.wordWrap = item.wordWrap;
    step.frame = item.frame;
    step.fill = item.fill;
    step.lineWidthMm = item.lineWidthMm;
    step.lineColor = item.lineColor;
    step.lineStyle = item.lineStyle;
    step.keepAspect = item.keepAspect;
    step.symbology = item.symbology;
    step.showBarcodeText = item.showBarcodeText;
    return step;
}

// ---- compiled template ---------------------------------------------------------------------------

struct CompiledTemplate::Private {
    // A piece of a text: literal (column < 0) or the formatted value of a "d" column. References to "t"
    // are constant for the whole job and are folded into literals at once.
    struct Piece {
        QString literal;
        int column = -1;
    };
    struct Item {
        // Points into the items of `report` below, so that list must not change once compiling has
        // begun.
        const ReportItem* source = nullptr;
        int index = -1;
        bool isStatic = true;
        QList<DrawStep> prebuilt; // static items: their steps, at offset (0,0)
        DrawStep base;            // dynamic items: the step without its content
        QList<Piece> pieces;      // dynamic text or barcode data
        int imageColumn = -1;     // dynamic image: the "d" blob column
    };

    // A copy of the template, so later changes to the caller's own do not reach it.
    ReportTemplate report;
    // Holds only pointers to the result sets; "d" is read again for each record laid out.
    ReportData data;
    QStringList unknown;
    QList<Item> items;
    // Pictures by content: every step showing the same bytes shares one decoded image. A null entry
    // remembers bytes that are no picture.
    mutable QHash<QByteArray, QSharedPointer<const QImage>> images;
    // Shrink-to-fit sizes by item and text: a batch repeats names of classes, amounts and their capitals.
    mutable QHash<QPair<int, QString>, double> shrunk;

    QSharedPointer<const QImage> Image(const QByteArray& bytes) const {
        if (bytes.isEmpty())
            return {};
        // A hit may be a null entry, so bytes that failed to decode are not tried again for every
        // receipt.
        const auto found = images.constFind(bytes);
        if (found != images.cend())
            return *found;
        QImage image = QImage::fromData(bytes);
        QSharedPointer<const QImage> shared;
        if (!image.isNull())
            shared = QSharedPointer<const QImage>::create(std::move(image));
        images.insert(bytes, shared);
        return shared;
    }

    // Each reference is listed once, in the order first met, however many items use it.
    void NoteUnknown(const QString& dataset, const QString& column) {
        const QString reference = Reference(dataset, column);
        if (!unknown.contains(reference))
            unknown.append(reference);
    }

    // The pieces of a text, "t" folded in; *dynamic tells whether any "d" value remains.
    QList<Piece> Compile(const QString& text, ValueFormat format, const QString& pattern, bool* dynamic) {
        // "收费期间：[d."ChargeBegin"] 至 [d."ChargeEnd"]" becomes four pieces: literal, column,
        // literal, column.
        QList<Piece> pieces;
        *dynamic = false;
        auto appendLiteral = [&](const QString& literal) {
            // Joins neighbouring literals, so a text made of literals and "t" references ends as a
            // single piece.
            if (!pieces.isEmpty() && pieces.last().column < 0)
                pieces.last().literal += literal;
            else
                pieces.append(Piece{literal, -1});
        };
        for (const TextPart& part : ParseText(text)) {
            if (part.dataset.isEmpty()) {
                appendLiteral(part.literal);
                continue;
            }
            const ResultSet* set = Dataset(data, part.dataset);
            const int field = set ? set->FieldIndex(part.column) : -1;
            // An unresolved reference adds nothing and the text around it closes up. It is
            // reported only when the set has columns to compare with; a null or field-less set
            // says nothing about the name.
            if (field < 0) {
                if (KnowsColumns(set))
                    NoteUnknown(part.dataset, part.column);
                continue;
            }
            if (part.dataset == QLatin1String("t")) {
                // The format applies to each referenced value by itself, not to the literal text
                // around it.
                appendLiteral(FormatValue(TranslateText(set, field), format, pattern));
            } else {
                pieces.append(Piece{{}, field});
                *dynamic = true;
            }
        }
        return pieces;
    }

    // A record of -1 is allowed when all pieces are literals, since no row is read then.
    QString Resolve(const QList<Piece>& pieces, int record, ValueFormat format,
                    const QString& pattern) const {
        QString text;
        for (const Piece& p : pieces)
            text += p.column < 0 ? p.literal : FormatValue(data.d->Text(record, p.column), format, pattern);
        return text;
    }

    // True when the text holds "d" values and every one of them is blank: a label with its values, such as
    // "收费期间：[d."ChargeBegin"] 至 [d."ChargeEnd"]", then counts as empty for hide-if-empty.
    bool ValuesBlank(const QList<Piece>& pieces, int record) const {
        // Stays false for text without "d" values, which is judged by its own content instead.
        bool any = false;
        for (const Piece& p : pieces) {
            if (p.column < 0)
                continue;
            any = true;
            if (!data.d->Text(record, p.column).trimmed().isEmpty())
                return false;
        }
        return any;
    }

    // The steps of a text item with its text resolved; false when the item shows nothing.
    bool FinishText(DrawStep& step, const ReportItem& item, const QString& text,
                    bool valuesBlank = false) const {
        // Blank values hide the item even though its label would still give visible text.
        if (item.hideIfEmpty && (valuesBlank || text.trimmed().isEmpty()))
            return false;
        step.text = text;
        if (item.shrinkToFit) {
            // Item and text are enough as a key: font, box size and wrapping are fixed per item,
            // and moving the step to another cell does not alter its size.
            const QPair<int, QString> key(step.item, text);
            const auto found = shrunk.constFind(key);
            if (found != shrunk.cend()) {
                step.font.sizePt = *found;
            } else {
                step.font.sizePt = ShrunkSize(text, step.font, step.rectMm.size(), item.wordWrap);
                shrunk.insert(key, step.font.sizePt);
            }
        }
        return true;
    }
    bool FinishBarcode(DrawStep& step, const ReportItem& item, const QString& data) const {
        step.barcodeData = data;
        // With no data the item vanishes if it hides when empty; otherwise its frame and fill
        // stay, if it has any.
        if (!data.isEmpty())
            return true;
        return !item.hideIfEmpty && ToFrameOnly(step);
    }
    bool FinishImage(DrawStep& step, const ReportItem& item, QSharedPointer<const QImage> image) const {
        step.image = std::move(image);
        // A missing picture and one that could not be decoded both arrive here as null and are
        // treated alike.
        if (step.image)
            return true;
        return !item.hideIfEmpty && ToFrameOnly(step);
    }

    void CompileItem(int index) {
        // Const access keeps the shared list from detaching, which could move the items away from
        // under the source pointers.
        const ReportItem& source = std::as_const(report.items)[index];
        Item item;
        item.source = &source;
        item.index = index;
        DrawStep step = ItemStep(source, index, report.defaultFont);
        bool dynamic = false;
        switch (source.kind) {
        case ItemKind::Text:
            item.pieces = Compile(source.text, source.format, source.formatPattern, &dynamic);
            // Compile has already formatted the "t" values, so no format is passed here; a second
            // pass could alter them. A static item that shows nothing keeps an empty list and adds
            // no steps to any record.
            if (!dynamic && FinishText(step, source, Resolve(item.pieces, -1, {}, {})))
                item.prebuilt.append(step);
            break;
        case ItemKind::Barcode:
            item.pieces = Compile(source.barcodeData, source.format, source.formatPattern, &dynamic);
            if (!dynamic && FinishBarcode(step, source, Resolve(item.pieces, -1, {}, {})))
                item.prebuilt.append(step);
            break;
        case ItemKind::Image: {
            QSharedPointer<const QImage> image;
            const QString field = source.imageField.trimmed();
            if (field.isEmpty()) {
                image = Image(source.imageData);
            } else {
                const QList<TextPart> parts = ParseText(field);
                // The field must be exactly one reference. Literal text beside it, or a second
                // reference, leaves the item without a picture.
                if (parts.size() == 1 && !parts[0].dataset.isEmpty()) {
                    const ResultSet* set = Dataset(data, parts[0].dataset);
                    const int column = set ? set->FieldIndex(parts[0].column) : -1;
                    // An unknown column is noted, a "t" picture is loaded now for the whole job,
                    // and a "d" picture only has its column remembered for Layout to read.
                    if (column < 0 && KnowsColumns(set))
                        NoteUnknown(parts[0].dataset, parts[0].column);
                    else if (column >= 0 && parts[0].dataset == QLatin1String("t"))
                        image = Image(set->RecordCount() > 0 ? set->Blob(0, column) : QByteArray());
                    else if (column >= 0)
                        item.imageColumn = column;
                }
            }
            dynamic = item.imageColumn >= 0;
            if (!dynamic && FinishImage(step, source, image))
                item.prebuilt.append(step);
            break;
        }
        case ItemKind::Line:
        case ItemKind::Rectangle:
            item.prebuilt.append(step);
            break;
        }
        item.isStatic = !dynamic;
        // The base step is kept only where Layout needs it; static items already have theirs in
        // `prebuilt`.
        if (dynamic)
            item.base = step;
        items.append(std::move(item));
    }

    void Layout(int record, const QPointF& offset, QList<DrawStep>& out) const {
        // Steps come out in template order for every record, so where items overlap, their order
        // within a receipt stays the template's.
        for (const Item& item : items) {
            if (item.isStatic) {
                // Copies each step because record and position differ per receipt; the decoded
                // picture is shared, not copied.
                for (DrawStep step : item.prebuilt) {
                    step.record = record;
                    step.rectMm.translate(offset);
                    out.append(std::move(step));
                }
                continue;
            }
            const ReportItem& source = *item.source;
            DrawStep step = item.base;
            step.record = record;
            bool shown = false;
            switch (source.kind) {
            case ItemKind::Text:
                shown = FinishText(step, source,
                                   Resolve(item.pieces, record, source.format, source.formatPattern),
                                   ValuesBlank(item.pieces, record));
                break;
            case ItemKind::Barcode:
                shown = FinishBarcode(step, source,
                                      Resolve(item.pieces, record, source.format, source.formatPattern));
                break;
            case ItemKind::Image:
                // Bytes already seen, such as the same picture on many receipts, reuse the decoded
                // image.
                shown = FinishImage(step, source, Image(data.d->Blob(record, item.imageColumn)));
                break;
            // CompileItem makes these static, so they have been handled before this switch.
            case ItemKind::Line:
            case ItemKind::Rectangle:
                break;
            }
            if (shown) {
                step.rectMm.translate(offset);
                out.append(std::move(step));
            }
        }
    }
};

CompiledTemplate::CompiledTemplate(const ReportTemplate& report, const ReportData& data) : d(new Private) {
    // The copy has to be in place before compiling starts, as each compiled item points into it.
    d->report = report;
    d->data = data;
    d->items.reserve(report.items.size());
    // Counts over all items, printable or not, so a step's item index fits the template's own
    // list.
    for (int i = 0; i < d->report.items.size(); ++i) {
        if (std::as_const(d->report.items)[i].printable)
            d->CompileItem(i);
    }
}

CompiledTemplate::~CompiledTemplate() {
    delete d;
}

QStringList CompiledTemplate::UnknownReferences() const {
    return d->unknown;
}

// Lays out one receipt alone, without pages or cells; the caller chooses its place through the
// offset. The record must be a valid row when the template uses "d" values.
QList<DrawStep> CompiledTemplate::LayoutRecord(int record, const QPointF& offsetMm) const {
    QList<DrawStep> steps;
    steps.reserve(d->items.size());
    d->Layout(record, offsetMm, steps);
    return steps;
}

QList<DrawPage> CompiledTemplate::LayoutAll() const {
    QList<DrawPage> pages;
    // Without receipts the result has no pages at all, not one blank page.
    const int records = d->data.d ? d->data.d->RecordCount() : 0;
    const PageSetup& setup = d->report.page;
    // Must be at least 1, since the record number is divided by it.
    const int cells = setup.CellsPerPage();
    for (int record = 0; record < records; ++record) {
        // With 3 cells per page, records 0 to 2 fill the first page and record 3 gets cell 0,
        // which opens the second.
        const int cell = record % cells;
        if (cell == 0) {
            DrawPage page;
            page.sizeMm = setup.PageSizeMm();
            // Reserves for the receipts this page will really hold: with 7 records and 3 cells,
            // the last page reserves for one.
            page.steps.reserve(static_cast<qsizetype>(d->items.size()) * std::min(cells, records - record));
            pages.append(std::move(page));
        }
        d->Layout(record, setup.CellOriginMm(cell), pages.last().steps);
    }
    return pages;
}

// Resolves one item's text directly, without a compiled template. References, formats and
// unresolved columns follow the same rules as Compile and Resolve, but unknown names are not
// collected and hide-if-empty is not applied.
QString ResolveText(const ReportItem& item, const ReportData& data, int record) {
    const QString& text = item.kind == ItemKind::Barcode ? item.barcodeData : item.text;
    QString out;
    for (const TextPart& part : ParseText(text)) {
        if (part.dataset.isEmpty()) {
            out += part.literal;
            continue;
        }
        const ResultSet* set = Dataset(data, part.dataset);
        const int field = set ? set->FieldIndex(part.column) : -1;
        // A missing dataset also ends here, so the record number is not used when "d" is null.
        if (field < 0)
            continue;
        const QString value =
            part.dataset == QLatin1String("t") ? TranslateText(set, field) : set->Text(record, field);
        out += FormatValue(value, item.format, item.formatPattern);
    }
    return out;
}

QFont MakeFont(const FontSpec& font) {
    QFont f;
    // An unset family or size leaves Qt's default in place.
    if (!font.family.isEmpty())
        f.setFamilies({font.family});
    if (font.sizePt > 0)
        f.setPointSizeF(font.sizePt);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    // Hinting would fit glyphs to the pixel grid of one device; without it, text widths stay
    // closer between screen and printer at different resolutions.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

} // namespace Report
