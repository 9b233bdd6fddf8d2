#include "widgets/DateRangeBox.h"

#include "widgets/NamedControl.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

DateRangeBox::DateRangeBox(QWidget* parent) : QWidget(parent) {
    const auto picker = [this](const char* name, QLabel* label) {
        auto* box = MakeNamed<QDateEdit>(name, this);
        box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        box->setCalendarPopup(true);
        box->setMinimumWidth(130);
        label->setBuddy(box);
        return box;
    };
    lblBegin = MakeNamed<QLabel>("lblBegin", QStringLiteral("开始日期"), this);
    dtpBegin = picker("dtpBegin", lblBegin);
    lblEnd = MakeNamed<QLabel>("lblEnd", QStringLiteral("结束日期"), this);
    dtpEnd = picker("dtpEnd", lblEnd);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblBegin);
    layout->addWidget(dtpBegin);
    layout->addSpacing(8);
    layout->addWidget(lblEnd);
    layout->addWidget(dtpEnd);
    setTabOrder(dtpBegin, dtpEnd);
    connect(dtpBegin, &QDateEdit::dateChanged, this, [this] { PickerChanged(dtpBegin); });
    connect(dtpEnd, &QDateEdit::dateChanged, this, [this] { PickerChanged(dtpEnd); });
}

QDate DateRangeBox::From() const {
    return dtpBegin->date();
}

QDate DateRangeBox::To() const {
    return dtpEnd->date();
}

void DateRangeBox::SetRange(const QDate& from, const QDate& to) {
    const QSignalBlocker b1(dtpBegin), b2(dtpEnd);
    dtpBegin->setDate(from);
    dtpEnd->setDate(to < from ? from : to);
}

void DateRangeBox::PickerChanged(QDateEdit* changed) {
    if (dtpBegin->date() > dtpEnd->date()) {
        QDateEdit* other = changed == dtpBegin ? dtpEnd : dtpBegin;
        const QSignalBlocker blocker(other);
        other->setDate(changed->date());
    }
    emit rangeChanged();
}
