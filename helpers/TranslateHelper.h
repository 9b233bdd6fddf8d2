#pragma once

#include "helpers/InterfaceTexts.h"

#include <QList>

class DataGridView;
class QWidget;

// Puts the interface texts of tb_Translate (InterfaceTexts) on a window: every caption equal to a default
// text shows the text in use instead. Captions are the window's title, labels (and so the receipt editor's
// panels and the captions beside fields), group boxes, push buttons, check boxes and radio buttons, the
// items and titles of the window's menus (its menu bar and its context menus), and the header rows of its
// plain grids; the column captions of the data grids given in views are translated too. Tab captions and
// hints are not. Only what the window itself holds is translated: a window of its own that it owns (made
// from its menu) or a window placed inside it (the receipt editor and list in the main window's tabs, named
// "frm…" like every window) translates itself.
//
// A caption is translated from the text it was built with, not from what an earlier translation made of it,
// so that applying the texts again after a change shows the new text at once and a window that translates
// itself each time it is shown shows the same captions every time. A caption the program has since set to
// something else (a message line, a receipt number) is taken as it now is.

// Reads the texts (a failure is shown by GetQuery; nothing changes then) and applies them.
void ApplyTranslate(QWidget* form, const QList<DataGridView*>& views = {});
// Applies texts already read, for several windows in a row.
void ApplyTranslate(QWidget* form, const QList<DataGridView*>& views, const InterfaceTexts::TextPairs& pairs);
