/*
 * Builds three receipt layouts in code and writes them as .fr3 files into a template folder. Each
 * layout function fills a local ReportTemplate through a Builder, which appends text, lines,
 * pictures and barcodes at millimetre positions, and returns the finished template by value. Texts
 * hold bracketed field expressions made by D and T, so a layout carries no receipt data itself.
 * DefaultTemplates pairs each layout with a name, and InstallDefaultTemplates turns that name into
 * a file name and saves only the files that are not there yet.
 */
#include "report/DefaultTemplates.h"

#include "report/TemplateFile.h"

#include <QDir>
#include <QFileInfo>

namespace Report {

namespace {

// All three layouts take this family as their default font, so a change here alters the text
// widths of every one, including the values that must fit the boxes of the pre-printed form.
const QString kSong = QStringLiteral("AR PL UMing CN");
const QString kSans = QStringLiteral("WenQuanYi Micro Hei");

// Gives an expression on the receipt's own values: D("Grade") yields [d."Grade"]. The quotes are
// part of the expression, and the column name is inserted without escaping, so it must not contain
// a quote itself.
QString D(const QString& column) {
    return QStringLiteral("[d.\"%1\"]").arg(column);
}
// Same form with the prefix t, used for captions, the title, the pictures and the remark. A column
// can exist under both prefixes: T("Item1") is the name printed in an item row and D("Item1") the
// amount beside it.
QString T(const QString& column) {
    return QStringLiteral("[t.\"%1\"]").arg(column);
}

// Adds items with fresh names; the setters return the item just added so that a call can adjust it.
class Builder {
public:
    // Keeps a reference, not a copy, so the template must outlive the builder. The layout
    // functions ensure this by declaring the report first.
    explicit Builder(ReportTemplate& report) : m_report(report) {}

    // The base of Amount and Date as well, so vertical centring applies to them too. A sizePt of 0
    // is stored as it is; no size is filled in here.
    ReportItem& Text(const QString& text, double x, double y, double w, double h, double sizePt = 0,
                     HAlign hAlign = HAlign::Left) {
        ReportItem item;
        item.kind = ItemKind::Text;
        item.text = text;
        item.rectMm = QRectF(x, y, w, h);
        item.font.sizePt = sizePt;
        item.hAlign = hAlign;
        item.vAlign = VAlign::Center;
        return Add(item, QStringLiteral("Text"));
    }
    // Right alignment suits a bare number in a column. Callers that put a caption in front of the
    // amount set hAlign back to Left on the returned item.
    ReportItem& Amount(const QString& text, double x, double y, double w, double h, double sizePt = 0) {
        ReportItem& item = Text(text, x, y, w, h, sizePt, HAlign::Right);
        item.format = ValueFormat::Number;
        item.formatPattern = QStringLiteral("#,##0.00");
        return item;
    }
    ReportItem& Date(const QString& text, double x, double y, double w, double h, double sizePt = 0) {
        ReportItem& item = Text(text, x, y, w, h, sizePt);
        item.format = ValueFormat::Date;
        item.formatPattern = QStringLiteral("yyyy年M月d日");
        return item;
    }
    // The two points become the corners of the rectangle, so a horizontal line has height 0 and a
    // vertical one width 0. QRectF::isEmpty() is true for such a rectangle, so it cannot serve as
    // a test for an item with nothing to draw.
    ReportItem& Line(double x1, double y1, double x2, double y2, double widthMm = 0.2) {
        ReportItem item;
        item.kind = ItemKind::Line;
        item.rectMm = QRectF(QPointF(x1, y1), QPointF(x2, y2));
        item.lineWidthMm = widthMm;
        return Add(item, QStringLiteral("Line"));
    }
    ReportItem& Box(double x, double y, double w, double h, double widthMm = 0.4) {
        ReportItem item;
        item.kind = ItemKind::Rectangle;
        item.rectMm = QRectF(x, y, w, h);
        item.lineWidthMm = widthMm;
        return Add(item, QStringLiteral("Rect"));
    }
    // The expression goes into imageField rather than text. With keepAspect the given rectangle is
    // a limit for the picture and not its exact size.
    ReportItem& Picture(const QString& field, double x, double y, double w, double h) {
        ReportItem item;
        item.kind = ItemKind::Image;
        item.imageField = field;
        item.rectMm = QRectF(x, y, w, h);
        item.keepAspect = true;
        return Add(item, QStringLiteral("Picture"));
    }
    // The readable text under the bars is switched off; the receipt that uses a barcode prints the
    // same number as ordinary text on the same row.
    ReportItem& Barcode(const QString& symbology, const QString& data, double x, double y, double w,
                        double h) {
        ReportItem item;
        item.kind = ItemKind::Barcode;
        item.symbology = symbology;
        item.barcodeData = data;
        item.rectMm = QRectF(x, y, w, h);
        item.showBarcodeText = false;
        return Add(item, QStringLiteral("Barcode"));
    }

private:
    // The name is requested before the append, while the new item is not yet in the list. The
    // returned reference points into that list and may dangle after the next append, so finish
    // adjusting an item before adding another one.
    ReportItem& Add(ReportItem item, const QString& prefix) {
        item.name = m_report.NewItemName(prefix);
        m_report.items.append(item);
        return m_report.items.last();
    }
    ReportTemplate& m_report;
};

// The five amounts of a receipt; their captions are the interface texts of the same names.
const char* const kTotals[] = {"Total", "Discount", "Actual", "Prepay", "Unpay"};
// Ordered from the highest place to the lowest, while the digit columns count the other way:
// suffix 8 is 十万 and suffix 1 is 分. Box i therefore shows suffix 8 - i, and eight boxes hold at
// most 999999.99.
const char* const kPlaces[] = {"十万", "万", "千", "百", "十", "元", "角", "分"};

// The copy mark of a reprint ("副本（第2次打印）"); nothing on a receipt's first print.
ReportItem& AddCopyMark(Builder& b, double x, double y, double w, double h, double sizePt, HAlign hAlign) {
    ReportItem& mark = b.Text(D(QStringLiteral("CopyMark")), x, y, w, h, sizePt, hAlign);
    mark.font.bold = true;
    mark.hideIfEmpty = true;
    return mark;
}

// "作废原因：…", printed only on a void receipt (only a void receipt has a reason).
ReportItem& AddVoidReason(Builder& b, double x, double y, double w, double h, double sizePt) {
    ReportItem& reason =
        b.Text(QStringLiteral("作废原因：") + D(QStringLiteral("VoidReason")), x, y, w, h, sizePt);
    // The fixed caption means the whole string is never empty, so hiding the line depends on the
    // field inside it being empty.
    reason.hideIfEmpty = true;
    reason.shrinkToFit = true;
    return reason;
}

// A full receipt on blank A4 paper: it draws its own frame and headings. A reprint's copy mark stands under
// the title, a void receipt's reason under the signatures.
ReportTemplate FullReceiptA4() {
    ReportTemplate report;
    report.title = QStringLiteral("标准收据（A4 白纸，自带表格）");
    report.page.paperMm = QSizeF(210, 297);
    report.defaultFont = FontSpec{kSong, 10.5};
    Builder b(report);

    const double left = 15, right = 195;
    b.Picture(T(QStringLiteral("Logo")), left, 11, 28, 20);
    b.Picture(T(QStringLiteral("QRCode")), right - 23, 9, 23, 23);
    // The title and its double rule move together in the designer.
    const QString heading = QStringLiteral("Title");
    // The group is set while the reference is still valid, that is, before the first rule below is
    // added. The two rules get the same group name directly on the item that Line returns.
    ReportItem& title = b.Text(T(QStringLiteral("Title")), 45, 11, 120, 11, 20, HAlign::Center);
    title.font.bold = true;
    title.shrinkToFit = true;
    title.group = heading;
    b.Line(70, 22.6, 140, 22.6, 0.3).group = heading;
    b.Line(70, 23.4, 140, 23.4, 0.3).group = heading;
    b.Text(T(QStringLiteral("Label")), 45, 24.5, 120, 6, 9, HAlign::Center);
    AddCopyMark(b, 45, 30.3, 120, 5, 9, HAlign::Center);

    b.Text(QStringLiteral("收据编号：") + D(QStringLiteral("ReceiptNO")), left, 36, 75, 7, 11);
    b.Date(T(QStringLiteral("ReceiptDate")) + QStringLiteral("：") + D(QStringLiteral("ReceiptDate")), 92, 36,
           58, 7);
    b.Barcode(QStringLiteral("code128"), D(QStringLiteral("ReceiptNO")), 152, 35, 43, 8);
    b.Text(T(QStringLiteral("StudentName")) + QStringLiteral("：") + D(QStringLiteral("StudentName")), left,
           44, 45, 7);
    b.Text(T(QStringLiteral("Grade")) + QStringLiteral("：") + D(QStringLiteral("Grade")), 62, 44, 36, 7);
    b.Text(T(QStringLiteral("Term")) + QStringLiteral("：") + D(QStringLiteral("Term")), 100, 44, 45, 7);
    b.Text(T(QStringLiteral("InDate")) + QStringLiteral("：") + D(QStringLiteral("InDate")), 147, 44, 48, 7);
    ReportItem& period = b.Text(QStringLiteral("收费期间：") + D(QStringLiteral("ChargeBegin")) +
                                    QStringLiteral(" 至 ") + D(QStringLiteral("ChargeEnd")),
                                left, 51, 100, 7);
    // Without this a receipt with no charge period would still show the caption and the word 至.
    period.hideIfEmpty = true;

    // The table: a head row, eight items, five totals; a column per decimal place.
    const double top = 60, headHeight = 8, rowHeight = 9;
    // The digit boxes must end at the frame: 115 + 8 × 10 = 195, which is right. Changing
    // digitWidth or amountRight alone pushes the last boxes over the edge or leaves a gap.
    const double nameRight = 67, amountRight = 115, digitWidth = 10;
    // Works out as 60 + 8 + 72 = 140, and bottom as 140 + 45 = 185. Everything below the table is
    // placed relative to bottom, so it moves along when a row height changes.
    const double itemsBottom = top + headHeight + 8 * rowHeight;
    const double bottom = itemsBottom + 5 * rowHeight;
    b.Box(left, top, right - left, bottom - top, 0.45);
    b.Line(nameRight, top, nameRight, bottom, 0.25);
    b.Line(amountRight, top, amountRight, bottom, 0.25);
    for (int i = 1; i < 8; ++i)
        b.Line(amountRight + i * digitWidth, top, amountRight + i * digitWidth, bottom, i == 5 ? 0.25 : 0.12);
    b.Line(left, top + headHeight, right, top + headHeight, 0.25);
    // Thirteen rows need twelve inner separators; the line under the head is drawn above and the
    // last edge belongs to the box. At r = 8, y is 140, the border between items and totals, hence
    // the thicker line.
    for (int r = 1; r < 13; ++r) {
        const double y = top + headHeight + r * rowHeight;
        b.Line(left, y, right, y, r == 8 ? 0.35 : 0.12);
    }
    b.Text(QStringLiteral("收费项目"), left, top, nameRight - left, headHeight, 10.5, HAlign::Center)
        .font.bold = true;
    b.Text(QStringLiteral("金额（元）"), nameRight, top, amountRight - nameRight, headHeight, 10.5,
           HAlign::Center)
        .font.bold = true;
    for (int i = 0; i < 8; ++i)
        b.Text(QString::fromUtf8(kPlaces[i]), amountRight + i * digitWidth, top, digitWidth, headHeight, 9,
               HAlign::Center);

    // One row per item: name, amount, then one text per digit. For n = 1 the row starts at y = 68,
    // with Item1_8 at x = 115 and Item1_1 at x = 185. The 2 mm inset on both sides keeps name and
    // amount off the grid lines.
    for (int n = 1; n <= 8; ++n) {
        const double y = top + headHeight + (n - 1) * rowHeight;
        const QString item = QStringLiteral("Item%1").arg(n);
        b.Text(T(item), left + 2, y, nameRight - left - 4, rowHeight).shrinkToFit = true;
        b.Amount(D(item), nameRight + 2, y, amountRight - nameRight - 4, rowHeight);
        for (int k = 8; k >= 1; --k)
            b.Text(D(QStringLiteral("%1_%2").arg(item).arg(k)), amountRight + (8 - k) * digitWidth, y,
                   digitWidth, rowHeight, 12, HAlign::Center);
    }
    // Each entry of kTotals is the stem of several columns: "Actual" gives the caption
    // T("Actual"), the amount in words D("ActualBig") and the digits Actual8 to Actual1. Totals
    // have no underscore before the digit, unlike Item1_8, so the two patterns are not
    // interchangeable.
    for (int j = 0; j < 5; ++j) {
        const double y = itemsBottom + j * rowHeight;
        const QString column = QString::fromUtf8(kTotals[j]);
        ReportItem& caption =
            b.Text(T(column) + QStringLiteral("金额（大写）"), left + 2, y, nameRight - left - 4, rowHeight);
        caption.font.bold = column == QLatin1String("Actual");
        ReportItem& capital = b.Text(D(column + QStringLiteral("Big")), nameRight + 2, y,
                                     amountRight - nameRight - 4, rowHeight, 10.5);
        capital.shrinkToFit = true;
        for (int k = 8; k >= 1; --k)
            b.Text(D(QStringLiteral("%1%2").arg(column).arg(k)), amountRight + (8 - k) * digitWidth, y,
                   digitWidth, rowHeight, 12, HAlign::Center);
    }

    b.Text(T(QStringLiteral("Paytype")) + QStringLiteral("：") + D(QStringLiteral("Paytype")), left,
           bottom + 3, 120, 7);
    b.Text(T(QStringLiteral("Remark")), left, bottom + 11, right - left, 7, 9.5).shrinkToFit = true;
    // The signature line lies at 185 + 21 = 206 and is split into four parts of 45 mm. The last
    // part, Signet, prints a caption only, with no value after it.
    const double signY = bottom + 21, signWidth = (right - left) / 4;
    b.Text(T(QStringLiteral("Payee")) + QStringLiteral("：") + D(QStringLiteral("Payee")), left, signY,
           signWidth, 7);
    b.Text(T(QStringLiteral("Accountant")) + QStringLiteral("：") + D(QStringLiteral("Accountant")),
           left + signWidth, signY, signWidth, 7);
    b.Text(T(QStringLiteral("Creator")) + QStringLiteral("：") + D(QStringLiteral("Creator")),
           left + 2 * signWidth, signY, signWidth, 7);
    b.Text(T(QStringLiteral("Signet")) + QStringLiteral("："), left + 3 * signWidth, signY, signWidth, 7);
    AddVoidReason(b, left, signY + 9, right - left, 7, 10.5);
    return report;
}

// For the pre-printed 241 × 93 mm continuous form: every value sits in its box of the form. Below the actual
// amount one line shows what it is made of (应收 − 减免 = 实收 = 预付 + 未收), and the accountant signs at
// the left of the signature line; these carry their own captions. A reprint's copy mark stands under the
// number, a void receipt's reason on a line below the signatures.
ReportTemplate OverlayForm241x93() {
    ReportTemplate report;
    report.title = QStringLiteral("套打（241×93 毫米连续纸）");
    report.page.paperMm = QSizeF(241, 93);
    report.defaultFont = FontSpec{kSong, 10};
    Builder b(report);

    // Positions here are places on the printed form, not a free layout, so they are plain numbers
    // that do not depend on each other. Most texts are bare values because the paper already
    // carries the frame and headings.
    b.Text(D(QStringLiteral("ReceiptNO")), 186, 8, 48, 6, 11);
    AddCopyMark(b, 186, 14, 48, 4.5, 8, HAlign::Left);
    b.Date(D(QStringLiteral("ReceiptDate")), 32, 16, 50, 6);
    b.Text(D(QStringLiteral("StudentName")), 32, 23, 40, 6);
    b.Text(D(QStringLiteral("Grade")), 96, 23, 36, 6);
    b.Text(D(QStringLiteral("Term")), 156, 23, 40, 6);
    // Eight item rows of 5 mm; the amount boxes 十万 … 分 are 6.5 mm apart.
    const double digitsLeft = 150, pitch = 6.5;
    // The last row starts at 31 + 7 × 5 = 66 and ends at 71, just above the total at 72. The last
    // digit box ends at 150 + 8 × 6.5 = 202. Item names are not printed here.
    for (int n = 1; n <= 8; ++n) {
        const double y = 31 + (n - 1) * 5;
        for (int k = 8; k >= 1; --k)
            b.Text(D(QStringLiteral("Item%1_%2").arg(n).arg(k)), digitsLeft + (8 - k) * pitch, y, pitch, 5,
                   10, HAlign::Center);
    }
    b.Text(D(QStringLiteral("ActualBig")), 45, 72, 100, 6).shrinkToFit = true;
    for (int k = 8; k >= 1; --k)
        b.Text(D(QStringLiteral("Actual%1").arg(k)), digitsLeft + (8 - k) * pitch, 72, pitch, 6, 10,
               HAlign::Center);
    b.Text(D(QStringLiteral("Paytype")), 32, 79, 60, 5, 9);
    const double amountsLeft = 96, amountWidth = 35;
    for (int j = 0; j < 5; ++j) {
        const QString column = QString::fromUtf8(kTotals[j]);
        if (column == QLatin1String("Actual"))
            continue;
        // Closes the gap left by skipping Actual, which the row above already shows: j = 0, 1, 3,
        // 4 become slots 0, 1, 2, 3, at x = 96, 131, 166 and 201. This holds only while Actual is
        // the third entry of kTotals.
        const int slot = j < 2 ? j : j - 1;
        ReportItem& amount = b.Amount(T(column) + QStringLiteral("：￥") + D(column),
                                      amountsLeft + slot * amountWidth, 79, amountWidth - 2, 5, 9);
        amount.hAlign = HAlign::Left;
        amount.shrinkToFit = true;
    }
    b.Text(T(QStringLiteral("Accountant")) + QStringLiteral("：") + D(QStringLiteral("Accountant")), 32, 84,
           50, 5, 9)
        .shrinkToFit = true;
    b.Text(D(QStringLiteral("Payee")), 112, 84, 30, 5, 9);
    b.Text(D(QStringLiteral("Creator")), 184, 84, 40, 5, 9);
    // Ends at 88.5 + 4 = 92.5, half a millimetre before the end of the 93 mm page, so there is no
    // room for a taller line.
    AddVoidReason(b, 32, 88.5, 192, 4, 8);
    return report;
}

// Three receipts on one A4 sheet, for batch printing on plain paper; a dashed line marks each cut. Each
// receipt carries its own copy mark under its number and, when void, its reason under the signatures.
ReportTemplate ThreePerSheetA4() {
    ReportTemplate report;
    report.title = QStringLiteral("一页三张（A4 白纸，批量打印）");
    report.page.paperMm = QSizeF(210, 297);
    report.page.mode = LayoutMode::Grid;
    report.page.gridOriginMm = QPointF(0, 0);
    // Three rows of 99 mm fill the 297 mm sheet exactly. With a single column the horizontal pitch
    // is never needed and stays 0. All positions below are relative to one cell and must stay
    // within its 99 mm.
    report.page.gridPitchMm = QSizeF(0, 99);
    report.page.gridColumns = 1;
    report.page.gridRows = 3;
    report.page.cellSizeMm = QSizeF(210, 99);
    report.defaultFont = FontSpec{kSong, 9.5};
    Builder b(report);

    const double left = 12, right = 198;
    b.Picture(T(QStringLiteral("Logo")), left, 5, 20, 10);
    ReportItem& title = b.Text(T(QStringLiteral("Title")), 45, 5, 120, 8, 15, HAlign::Center);
    title.font.bold = true;
    title.shrinkToFit = true;
    b.Text(T(QStringLiteral("Label")), 45, 13, 120, 4, 7.5, HAlign::Center);
    b.Text(QStringLiteral("No. ") + D(QStringLiteral("ReceiptNO")), 140, 8, right - 140, 5, 10,
           HAlign::Right);
    AddCopyMark(b, 165, 13, right - 165, 4, 7.5, HAlign::Right);

    b.Date(QStringLiteral("日期：") + D(QStringLiteral("ReceiptDate")), left, 18, 50, 5.5);
    b.Text(T(QStringLiteral("StudentName")) + QStringLiteral("：") + D(QStringLiteral("StudentName")), 64, 18,
           42, 5.5);
    b.Text(T(QStringLiteral("Grade")) + QStringLiteral("：") + D(QStringLiteral("Grade")), 108, 18, 40, 5.5);
    b.Text(T(QStringLiteral("Term")) + QStringLiteral("：") + D(QStringLiteral("Term")), 150, 18, right - 150,
           5.5);

    // Items in two columns of four.
    const double top = 25, rowHeight = 6.5, middle = (left + right) / 2;
    b.Box(left, top, right - left, 4 * rowHeight, 0.35);
    b.Line(middle, top, middle, top + 4 * rowHeight, 0.35);
    for (int r = 1; r < 4; ++r)
        b.Line(left, top + r * rowHeight, right, top + r * rowHeight, 0.12);
    // Items 1 to 4 go left and 5 to 8 right, each filling downwards. Item 6, for example, gets x =
    // 105 and y = 25 + 1 × 6.5 = 31.5. The amount ends 91 mm after x, 2 mm short of the half's 93
    // mm width.
    for (int n = 1; n <= 8; ++n) {
        const double x = n <= 4 ? left : middle;
        const double y = top + ((n - 1) % 4) * rowHeight;
        const QString item = QStringLiteral("Item%1").arg(n);
        b.Text(T(item), x + 2, y, 45, rowHeight).shrinkToFit = true;
        b.Amount(D(item), x + 48, y, middle - left - 50, rowHeight);
    }

    // Evaluates to 25 + 26 + 2 = 53. The rows below follow from it: signatures at 81 and the void
    // reason from 88.5 to 93.5, which leaves the cut line at 98.5 clear.
    const double totalsY = top + 4 * rowHeight + 2;
    const double third = (right - left) / 3;
    b.Amount(T(QStringLiteral("Total")) + QStringLiteral("：￥") + D(QStringLiteral("Total")), left, totalsY,
             third - 4, 6)
        .hAlign = HAlign::Left;
    b.Amount(T(QStringLiteral("Discount")) + QStringLiteral("：￥") + D(QStringLiteral("Discount")),
             left + third, totalsY, third - 4, 6)
        .hAlign = HAlign::Left;
    ReportItem& actual =
        b.Amount(T(QStringLiteral("Actual")) + QStringLiteral("：￥") + D(QStringLiteral("Actual")),
                 left + 2 * third, totalsY, third, 6, 10.5);
    actual.hAlign = HAlign::Left;
    actual.font.bold = true;
    b.Text(T(QStringLiteral("Actual")) + QStringLiteral("金额（大写）：") + D(QStringLiteral("ActualBig")),
           left, totalsY + 7, 2 * third - 4, 6)
        .shrinkToFit = true;
    // Prepay and Unpay share one text item, so a single number pattern and alignment serve both
    // amounts.
    b.Amount(T(QStringLiteral("Prepay")) + QStringLiteral("：￥") + D(QStringLiteral("Prepay")) +
                 QStringLiteral("  ") + T(QStringLiteral("Unpay")) + QStringLiteral("：￥") +
                 D(QStringLiteral("Unpay")),
             left + 2 * third, totalsY + 7, third, 6)
        .hAlign = HAlign::Left;
    b.Text(T(QStringLiteral("Paytype")) + QStringLiteral("：") + D(QStringLiteral("Paytype")), left,
           totalsY + 14, right - left, 6);
    b.Text(T(QStringLiteral("Remark")), left, totalsY + 21, right - left, 5, 8).shrinkToFit = true;
    const double signY = totalsY + 28, quarter = (right - left) / 4;
    b.Text(T(QStringLiteral("Payee")) + QStringLiteral("：") + D(QStringLiteral("Payee")), left, signY,
           quarter, 6);
    b.Text(T(QStringLiteral("Accountant")) + QStringLiteral("：") + D(QStringLiteral("Accountant")),
           left + quarter, signY, quarter, 6);
    b.Text(T(QStringLiteral("Creator")) + QStringLiteral("：") + D(QStringLiteral("Creator")),
           left + 2 * quarter, signY, quarter, 6);
    b.Text(T(QStringLiteral("Signet")) + QStringLiteral("："), left + 3 * quarter, signY, quarter, 6);
    AddVoidReason(b, left, signY + 7.5, right - left, 5, 8);
    // Placed half a millimetre above the cell's lower edge, so that it still belongs to this
    // receipt's cell and is repeated with each one.
    ReportItem& cut = b.Line(4, 98.5, 206, 98.5, 0.15);
    cut.lineStyle = Qt::DashLine;
    cut.lineColor = QColor(0x80, 0x80, 0x80);
    return report;
}

} // namespace

// The layouts are built anew on every call. The names also serve as file names, so they must be
// unique and free of characters a file system rejects; two equal names would leave only the first
// one installed.
QList<NamedTemplate> DefaultTemplates() {
    return {
        {QStringLiteral("01 标准收据 A4"), FullReceiptA4()},
        {QStringLiteral("02 套打收据 241x93"), OverlayForm241x93()},
        {QStringLiteral("03 一页三张 A4"), ThreePerSheetA4()},
    };
}

InstallResult InstallDefaultTemplates(const QString& folder) {
    InstallResult result;
    // mkpath also succeeds when the folder already exists, so repeated calls pass this point.
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("无法创建模板文件夹：%1").arg(QDir::toNativeSeparators(folder));
        return result;
    }
    for (const NamedTemplate& entry : DefaultTemplates()) {
        const QString path = QDir(folder).filePath(entry.name + QStringLiteral(".fr3"));
        // An existing file is left alone, which preserves a template the user has edited. It also
        // means that a layout changed in this code does not reach a folder that already has the
        // file, while a deleted file is written again on the next call.
        if (QFileInfo::exists(path))
            continue;
        QString error;
        // The first failure ends the run. Files saved before it stay on disk and are listed in
        // written, and a later call skips them and goes on with those still absent.
        if (!SaveTemplate(entry.report, path, &error)) {
            result.error = error;
            return result;
        }
        result.written.append(entry.name);
    }
    return result;
}

} // namespace Report
