#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class ResultSet;

// The interface texts a kindergarten may word otherwise (the receipt title, the remark, the fee items, the
// captions of the receipt fields ...), kept in tb_Translate: row id 1 holds the default texts, row id 2 the
// texts in use, one column per text. The first column is the key and never a text, and the pictures Logo and
// QRCode (any letter case) are no texts either; every other column is one. Adding a column to the table adds
// a text: nothing here names the columns.
//
// A window's captions are replaced by equal text: a caption equal to the default text of a column shows that
// column's text in use. The pairs are tried in column order, each on the text as the earlier ones left it,
// so a text in use equal to a later column's default text is replaced again by that column's text in use.
namespace InterfaceTexts {

struct TextPair {
    QString column;
    QString defaultText;
    QString textInUse;
};
using TextPairs = QList<TextPair>;

// Logo and QRCode, in any letter case.
bool IsPictureColumn(const QString& column);
// The text columns of a result of "select * from tb_Translate", in column order.
QStringList TextColumns(const ResultSet& rows);
// The pairs of the rows read in id order: the default texts from the first row, the texts in use from the
// second (a NULL is an empty text). With one row every text maps to itself; without rows there are none.
TextPairs PairsOf(const ResultSet& rows);
// The pairs as stored; none when the table cannot be read (GetQuery has shown why).
TextPairs LoadPairs();
// text after every pair, in column order.
QString Translate(const QString& text, const TextPairs& pairs);
// What a template prints for the text of column and the receipt value it labels: [t."Payee"]：[d."Payee"].
QString TemplatePair(const QString& column);

// The changes. Each writes one column, refuses a column that is not a text column of the table, and answers
// the reason it wrote nothing (empty when written); nothing is shown. A change has its line "修改界面文字" in
// the audit trail, written with it (the texts before and after).
// The text in use (row 2), as given: blanks and line breaks are kept.
QString SaveTextInUse(const QString& column, const QString& textInUse);
// The default text (row 1) and the text in use (row 2) together, or neither.
QString SaveTexts(const QString& column, const QString& defaultText, const QString& textInUse);

} // namespace InterfaceTexts
