#pragma once

#include <QValidator>

class QLineEdit;

// Keeps an amount box to what a clerk may type into it: the digits 0 to 9, one ".", one "-", and no more
// than two digits after the "." (IsAmountInput in helpers/MyHelper). Whatever would make the text anything
// else is refused as it happens: a letter or a blank, a second "." or "-", a third decimal, and pasted or
// dropped text just the same. Backspace, Delete and the moving keys always work. Text put in by the program
// is not refused (the box shows it, and the owner marks it when it is no amount).
//
// A "-" after the digits gets in ("1-5"): the box then holds no number, and the owner refuses to store it.
class AmountKeyFilter : public QValidator {
public:
    explicit AmountKeyFilter(QObject* parent = nullptr);

    State validate(QString& input, int& position) const override;

    // Puts the filter on box (the box owns it); one call per box.
    static void Install(QLineEdit* box);
};
