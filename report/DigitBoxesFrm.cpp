/*
 * Edits a DigitBoxRow in a dialog and describes in one sentence where its boxes will land. SetRow
 * copies a row into the widgets and Row reads it back, so the values live in the widgets alone.
 * Changes to the column, count, position, size or pitch lead to UpdateSummary, which rebuilds the
 * sentence from Row. The dialog places no boxes itself; its result is what Row returns.
 */
#include "report/DigitBoxesFrm.h"

#include "report/FieldReference.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Report;

namespace {

// Values set from code are clamped to the range and rounded to two decimals too: 3.456 passed to
// SetRow comes back from Row as 3.46. The box has no parent until its layout is attached to the
// dialog.
QDoubleSpinBox* MmBox(double minimum, double maximum) {
    auto* box = new QDoubleSpinBox;
    box->setRange(minimum, maximum);
    box->setDecimals(2);
    box->setSingleStep(0.1);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

} // namespace

TfrmDigitBoxes::TfrmDigitBoxes(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("插入数位框"));
    auto* layout = new QVBoxLayout(this);
    auto* note =
        new QLabel(QStringLiteral("为金额的每一位放一个单字框（最高位在左），对准预印表单上的小方格。"));
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* form = new QFormLayout;
    cbbColumns = new QComboBox;
    // The combo box keeps the order of DigitColumnGroups, because its index is used below to look
    // up a group's digit count. Sorting it or adding an extra entry would break that link.
    for (const DigitColumnGroup& group : DigitColumnGroups())
        cbbColumns->addItem(group.caption, group.prefix);
    spnCount = new QSpinBox;
    spnCount->setSuffix(QStringLiteral(" 位"));
    spnX = MmBox(-500, 2000);
    spnY = MmBox(-500, 5000);
    spnWidth = MmBox(0.5, 100);
    spnHeight = MmBox(0.5, 100);
    spnPitch = MmBox(0.5, 100);
    spnFontSize = new QDoubleSpinBox;
    spnFontSize->setRange(0, 100);
    spnFontSize->setDecimals(1);
    spnFontSize->setSuffix(QStringLiteral(" 磅"));
    // Shown instead of the number at the minimum, so a size of 0 reads as the default.
    spnFontSize->setSpecialValueText(QStringLiteral("默认"));
    chkFrame = new QCheckBox(QStringLiteral("每个框画边框（用于空白纸）"));
    form->addRow(QStringLiteral("金额字段"), cbbColumns);
    form->addRow(QStringLiteral("位数"), spnCount);
    auto* origin = new QHBoxLayout;
    origin->addWidget(spnX);
    origin->addWidget(spnY);
    form->addRow(QStringLiteral("最左框 X/Y"), origin);
    auto* size = new QHBoxLayout;
    size->addWidget(spnWidth);
    size->addWidget(spnHeight);
    form->addRow(QStringLiteral("框 宽/高"), size);
    form->addRow(QStringLiteral("框距（相邻框左边之间）"), spnPitch);
    form->addRow(QStringLiteral("字号"), spnFontSize);
    form->addRow(QString(), chkFrame);
    layout->addLayout(form);
    lblSummary = new QLabel;
    lblSummary->setWordWrap(true);
    layout->addWidget(lblSummary);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("插入"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // A count above the new group's digits is cut down by setRange. The summary is refreshed
    // explicitly because the prefix has changed even when the count has not.
    connect(cbbColumns, &QComboBox::currentIndexChanged, this, [this](int index) {
        const int digits = DigitColumnGroups().value(index).digits;
        spnCount->setRange(1, digits);
        UpdateSummary();
    });
    // Font size and frame are not connected, as the summary mentions neither.
    for (QDoubleSpinBox* box : {spnX, spnY, spnWidth, spnHeight, spnPitch})
        connect(box, &QDoubleSpinBox::valueChanged, this, &TfrmDigitBoxes::UpdateSummary);
    connect(spnCount, &QSpinBox::valueChanged, this, &TfrmDigitBoxes::UpdateSummary);
    // Comes last because it fills all the widgets created above.
    SetRow(DigitBoxRow());
}

void TfrmDigitBoxes::SetRow(const DigitBoxRow& boxes) {
    // A prefix that is not in the list selects the first group, and Row then returns that group's
    // prefix.
    const int index = cbbColumns->findData(boxes.prefix);
    cbbColumns->setCurrentIndex(index >= 0 ? index : 0);
    // Repeated here because currentIndexChanged stays silent when the index does not change, as
    // when the first group is already selected. It must precede setValue, which clamps to the
    // range in force.
    spnCount->setRange(1, DigitColumnGroups().value(cbbColumns->currentIndex()).digits);
    spnCount->setValue(boxes.count);
    spnX->setValue(boxes.originMm.x());
    spnY->setValue(boxes.originMm.y());
    spnWidth->setValue(boxes.boxMm.width());
    spnHeight->setValue(boxes.boxMm.height());
    spnPitch->setValue(boxes.pitchMm);
    spnFontSize->setValue(boxes.font.sizePt);
    chkFrame->setChecked(boxes.frame);
    // The setters above refresh the summary only on a change, and then from a partly filled form;
    // this call shows the complete row.
    UpdateSummary();
}

// Of the font only the size is carried; the rest of it keeps the defaults of a new DigitBoxRow.
DigitBoxRow TfrmDigitBoxes::Row() const {
    DigitBoxRow boxes;
    boxes.prefix = cbbColumns->currentData().toString();
    boxes.count = spnCount->value();
    boxes.originMm = QPointF(spnX->value(), spnY->value());
    boxes.boxMm = QSizeF(spnWidth->value(), spnHeight->value());
    boxes.pitchMm = spnPitch->value();
    boxes.frame = chkFrame->isChecked();
    boxes.font.sizePt = spnFontSize->value();
    return boxes;
}

void TfrmDigitBoxes::UpdateSummary() {
    const DigitBoxRow boxes = Row();
    // The pitch runs from left edge to left edge, so the last box adds its own width. With X = 20,
    // 8 boxes, pitch 6 and width 5 the right edge is 20 + 7 * 6 + 5 = 67 mm.
    const double right = boxes.originMm.x() + (boxes.count - 1) * boxes.pitchMm + boxes.boxMm.width();
    // The leftmost box takes the highest number: prefix Total with 8 boxes runs from Total8 down
    // to Total1.
    const QString first = Reference(QStringLiteral("d"), boxes.prefix + QString::number(boxes.count));
    const QString last = Reference(QStringLiteral("d"), boxes.prefix + QStringLiteral("1"));
    lblSummary->setText(QStringLiteral("将放置 %1 个框：%2 … %3，从 X = %4 mm 到 %5 mm。")
                            .arg(QString::number(boxes.count), first, last,
                                 QString::number(boxes.originMm.x(), 'f', 2),
                                 QString::number(right, 'f', 2)));
}
