#pragma once

#include <QDate>
#include <QWidget>

class QDateEdit;
class QLabel;

// A range of days as the report windows take it: the pickers "开始日期" and "结束日期" (yyyy-MM-dd, with a
// calendar). A begin moved past the end takes the end along, and an end moved before the begin the begin,
// so the range is never empty; every change of the range is announced once.
class DateRangeBox : public QWidget {
    Q_OBJECT

public:
    explicit DateRangeBox(QWidget* parent = nullptr);

    QDate From() const;
    QDate To() const;
    // Sets both days without announcing it.
    void SetRange(const QDate& from, const QDate& to);

    QLabel* lblBegin = nullptr;
    QDateEdit* dtpBegin = nullptr;
    QLabel* lblEnd = nullptr;
    QDateEdit* dtpEnd = nullptr;

signals:
    void rangeChanged();

private:
    void PickerChanged(QDateEdit* changed);
};
