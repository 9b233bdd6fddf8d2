#pragma once

#include <QString>

// One cell of a worksheet to be written: empty, a number (written as a number, so sums work in a
// spreadsheet) or a text (always written as text, also when it starts with = + - @).
struct SheetCell {
    enum class Kind { Empty, Number, Text };
    Kind kind = Kind::Empty;
    double number = 0.0;
    QString text;

    static SheetCell Empty() { return {}; }
    static SheetCell Number(double value) { return {Kind::Number, value, QString()}; }
    static SheetCell Text(const QString& value) { return {Kind::Text, 0.0, value}; }
};

// What a spreadsheet writer reads: a header row of captions and the data rows, cell by cell, so that a large
// grid is written without being copied first.
class SheetSource {
public:
    virtual ~SheetSource() = default;
    virtual int RowCount() const = 0; // data rows, without the header row
    virtual int ColumnCount() const = 0;
    virtual QString Header(int column) const = 0;
    virtual SheetCell Cell(int row, int column) const = 0;
};
