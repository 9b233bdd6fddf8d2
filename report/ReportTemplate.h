#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The model of a receipt template: a page in millimetres and the items placed on it. Templates are files
// with the extension ".fr3" holding our own versioned XML (report/TemplateFile). Every position and size is
// in millimetres from the top-left corner of the paper (the page has no margins of its own).
namespace Report {

struct FontSpec {
    QString family;    // empty: the template's default font
    double sizePt = 0; // 0: the template's default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec&) const = default;
};

enum class ItemKind { Text, Image, Line, Rectangle, Barcode };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
// How a text item formats a value taken from a field (literal text is never formatted).
enum class ValueFormat {
    None,   // as stored
    Number, // formatPattern: decimals and grouping, e.g. "0.00" or "#,##0.00"
    Date // formatPattern: a Qt date-time pattern such as "yyyy年M月d日"; the value is read as yyyy-MM-dd[
         // HH:mm:ss]
};

// Which sides of an item's rectangle are framed, and how.
struct FrameSpec {
    bool left = false, top = false, right = false, bottom = false;
    double widthMm = 0.2;
    QColor color = Qt::black;
    bool Any() const { return left || top || right || bottom; }
    bool operator==(const FrameSpec&) const = default;
};

struct ReportItem {
    ItemKind kind = ItemKind::Text;
    QString name;        // unique within the template, e.g. "Text12"; kept by the designer
    QRectF rectMm;       // position and size; a line runs from rectMm.topLeft() to rectMm.bottomRight(),
                         // so its width or height may be 0 (or negative for a line rising to the right)
    bool locked = false; // the designer does not move or resize it
    bool printable = true;
    // Items with the same non-empty group belong together (a title and its rules): the designer selects and
    // moves them as one.
    QString group;

    // Text: literal text mixed with references [d."Column"] and [t."Column"] (report/FieldReference).
    QString text;
    FontSpec font;
    QColor color = Qt::black;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = false;
    bool shrinkToFit = false; // a text too wide for the box is drawn smaller, never below 4 pt
    bool hideIfEmpty = false; // nothing is drawn (frame and fill included) when the resolved text is empty
    ValueFormat format = ValueFormat::None;
    QString formatPattern;

    // Text, image and rectangle: frame and fill.
    FrameSpec frame;
    QColor fill = Qt::transparent;

    // Line and rectangle outline.
    double lineWidthMm = 0.3;
    QColor lineColor = Qt::black;
    Qt::PenStyle lineStyle = Qt::SolidLine;

    // Image: a blob field ([t."Logo"], [d."Column"]) or, when imageField is empty, the embedded bytes.
    QString imageField;
    QByteArray imageData; // PNG or JPEG file bytes
    bool keepAspect = true;

    // Barcode: symbology by our name (see Report::BarcodeSymbologies()), data with references as in text,
    // human-readable text under linear codes.
    QString symbology = QStringLiteral("code128");
    QString barcodeData;
    bool showBarcodeText = true;

    bool operator==(const ReportItem&) const = default;
};

enum class PageOrientation { Portrait, Landscape };
enum class LayoutMode {
    OnePerPage, // each receipt ("d" row) on a page of its own
    Grid        // several receipts per sheet: cells of cellSizeMm at origin + (column, row) × pitch
};

struct PageSetup {
    QSizeF paperMm{210, 297}; // the paper as it lies in the printer, portrait: width ≤ height not required
    PageOrientation orientation = PageOrientation::Portrait;
    LayoutMode mode = LayoutMode::OnePerPage;
    // Grid mode: the items are placed relative to the top-left corner of one cell.
    QPointF gridOriginMm{0, 0};
    QSizeF gridPitchMm{0, 99};
    int gridColumns = 1;
    int gridRows = 3;
    QSizeF cellSizeMm{210, 99}; // the area the designer shows in grid mode
    bool operator==(const PageSetup&) const = default;

    // The page as printed: paperMm, with width and height swapped in landscape.
    QSizeF PageSizeMm() const;
    // The area the items are placed in: the page in one-per-page mode, one cell in grid mode.
    QSizeF DesignSizeMm() const;
    int CellsPerPage() const; // 1 in one-per-page mode
    // Offset of cell `index` (0 … CellsPerPage()-1), row by row.
    QPointF CellOriginMm(int index) const;
};

// A picture shown behind the items in the designer only (a scan of the blank form); never printed.
struct DesignerBackground {
    QString file; // as chosen by the user; a missing file shows nothing
    double opacity = 0.5;
    bool operator==(const DesignerBackground&) const = default;
};

struct ReportTemplate {
    // The file format's version: the major number changes when older programs could misread a file (they
    // refuse it), the minor number when something was added that they may drop (1.1: item groups).
    static constexpr int CurrentVersion = 1;
    static constexpr int CurrentMinorVersion = 1;
    QString title; // free text shown in the designer
    PageSetup page;
    FontSpec defaultFont{QStringLiteral("AR PL UMing CN"), 10.5};
    QList<ReportItem> items; // drawn in order: later items on top
    DesignerBackground background;
    // Elements of a newer template version that this program does not know, kept verbatim so that saving
    // does not lose them.
    QList<QByteArray> unknownElements;
    bool operator==(const ReportTemplate&) const = default;

    // A name not yet used by any item: prefix followed by the smallest free number.
    QString NewItemName(const QString& prefix) const;
    // A group name not yet used by any item: "Group" followed by the smallest free number.
    QString NewGroupName() const;
};

// The symbologies a barcode item offers: our name, the caption for the designer, and whether it is 2-D.
struct Symbology {
    QString name;
    QString caption;
    bool twoDimensional = false;
};
QList<Symbology> BarcodeSymbologies();

} // namespace Report
