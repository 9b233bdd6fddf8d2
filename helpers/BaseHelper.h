#pragma once

#include "db/SqlConnection.h"

#include <QList>
#include <QString>
#include <QStringList>

class CheckComboBox;
class LookupComboBox;
class QComboBox;

// Filling drop-downs from the database, choosing their entries by text, and handing files, folders and web
// addresses to the desktop. Failures are reported with ShowMethodError under the routine's name.

// Fills box with the value of field, as text, of every row sql returns, in order, and selects the first item.
// Answers the number of rows. When the query fails (GetQuery has reported why) or has no such field, reports
// "BindComboBox", leaves the items as they were and answers 0. Filling emits none of the box's change
// signals: a caller that needs its change action runs it itself. Long lists let the window repaint every few
// hundred rows. A CheckComboBox given here is filled as by the multi-choice form.
int BindComboBox(QComboBox* box, const QString& sql, const QString& field, const SqlParams& params = {});
// The same for every row of a table (" select * \n from <table>\n").
int BindComboBox(const QString& table, QComboBox* box, const QString& field = QStringLiteral("Name"));
// The multi-choice form: every value becomes an unticked item, caption and short caption alike; the caller
// ticks items afterwards. sqlOrTable is a table name when it holds no blank (after trimming), SQL otherwise.
int BindComboBox(CheckComboBox* box, const QString& sqlOrTable, const QString& field);

// Selects the first item equal to text (exactly: letter case and blanks count). When no item is equal,
// selects nothing for an empty text and the first item otherwise (nothing when the box has no items). The box
// emits its usual signals for a change of the current item, once at most.
void SetComboBox(QComboBox* box, const QString& text);

// Ticks exactly the items whose caption occurs somewhere in text ("微信支付、现金" ticks 微信 and 现金),
// letter case counting; unticks the others. An empty text, or an item with an empty caption, ticks nothing.
void SetCheckComboBox(CheckComboBox* box, const QString& text);

// Runs sql (the database layer reports a failure) and binds box to the rows: listFields separated by ";",
// captions and widths in the same order, keyField empty for the first list field. False, with the box left
// unbound, when the query fails or the rows lack a list field or the key field; nothing else is reported.
bool BindLookupComboBox(LookupComboBox* box, const QString& sql, const QString& listFields,
                        const QStringList& captions, const QList<int>& widths, const QString& keyField = {},
                        const SqlParams& params = {});
// The value of list field `column` (0 = the first) in the box's current row, as text; empty when no row is
// current.
QString GetLookupColumnValue(const LookupComboBox* box, int column);

// Asks the desktop to open a file, folder or web address with its default program. When no program took it
// (no file manager, browser or program for that kind of file is set up), says so in the "提示" box with
// the file's or folder's place (or the address), so that the clerk can open it by hand, and answers false.
bool OpenWithShell(const QString& target);
