/*
 * Fills drop-downs from query results, picks or ticks their entries by text, and passes files and
 * addresses to the desktop. The BindComboBox forms all end in FillFromQuery, which touches a box
 * only through the two callbacks it is given, so one loop serves both kinds of box. A lookup box
 * takes over the whole result set instead. The fills block the box's signals, while SetComboBox
 * lets them through.
 */
#include "helpers/BaseHelper.h"

#include "db/SqlText.h"
#include "helpers/ADOHelper.h"
#include "helpers/UiPrompt.h"
#include "widgets/CheckComboBox.h"
#include "widgets/LookupComboBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <algorithm>
#include <functional>

namespace {

const QString kBindComboBox = QStringLiteral("BindComboBox");

// Rows added between two chances for the window to repaint.
constexpr int kRowsPerChunk = 200;

// A table name cannot be a bound parameter, so it goes into the text as a quoted identifier.
QString TableSql(const QString& table) {
    return QStringLiteral(" select * \n from ") + QuoteIdentifier(table.trimmed()) + QStringLiteral("\n");
}

// Runs sql and hands the field's values to fill in chunks; the number of rows, or 0 after a report.
int FillFromQuery(const QString& sql, const QString& field, const SqlParams& params,
                  const std::function<void()>& clear, const std::function<void(const QStringList&)>& add) {
    ResultSet query;
    if (!GetQuery(query, sql, params)) {
        ShowMethodError(kBindComboBox, QStringLiteral("查询未能打开，列表保持原来的项目。"));
        return 0;
    }
    const int column = query.FieldIndex(field);
    if (column < 0) {
        ShowMethodError(kBindComboBox,
                        QStringLiteral("查询结果中没有字段“%1”，列表保持原来的项目。").arg(field));
        return 0;
    }
    // Nothing before this point touches the box, which is how a failed query or a missing field
    // keeps the old items.
    clear();
    const int count = query.RecordCount();
    QStringList chunk;
    chunk.reserve(std::min(count, kRowsPerChunk));
    for (int row = 0; row < count; ++row) {
        chunk.append(query.Text(row, column));
        // The second test hands over the last, partly filled chunk: 450 rows arrive as 200, 200
        // and 50. With no rows the loop never runs and the box stays cleared.
        if (chunk.size() == kRowsPerChunk || row == count - 1) {
            add(chunk);
            chunk.clear();
            // Only the painting is let through: a click now could start another fill of the same box.
            if (row < count - 1)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    return count;
}

int FillCheckComboBox(CheckComboBox* box, const QString& sql, const QString& field, const SqlParams& params) {
    const QSignalBlocker blocker(box);
    return FillFromQuery(
        sql, field, params, [box] { box->Clear(); },
        [box](const QStringList& values) {
            for (const QString& value : values)
                box->AddItem(value, value);
        });
}

} // namespace

int BindComboBox(QComboBox* box, const QString& sql, const QString& field, const SqlParams& params) {
    if (!box) {
        ShowMethodError(kBindComboBox, QStringLiteral("没有要填充的下拉列表。"));
        return 0;
    }
    // A multi-choice box can arrive here as a plain QComboBox pointer. It is sent on because its
    // items go in through its own AddItem, and because no first item is selected for it.
    if (auto* checkBox = qobject_cast<CheckComboBox*>(box))
        return FillCheckComboBox(checkBox, sql, field, params);
    // The blocker lives until the function returns, so selecting the first item below is as silent
    // as the clearing and adding.
    const QSignalBlocker blocker(box);
    const int count = FillFromQuery(
        sql, field, params, [box] { box->clear(); },
        [box](const QStringList& values) { box->addItems(values); });
    if (count > 0)
        box->setCurrentIndex(0);
    return count;
}

int BindComboBox(const QString& table, QComboBox* box, const QString& field) {
    return BindComboBox(box, TableSql(table), field);
}

int BindComboBox(CheckComboBox* box, const QString& sqlOrTable, const QString& field) {
    if (!box) {
        ShowMethodError(kBindComboBox, QStringLiteral("没有要填充的下拉列表。"));
        return 0;
    }
    const QString text = sqlOrTable.trimmed();
    // White space left inside the trimmed text marks it as SQL: "FeeItems" becomes a select over
    // that table, while "Fee Items" would be run as a statement. An empty text is passed on as SQL
    // too.
    const bool isTable = !text.isEmpty() && !text.contains(QRegularExpression(QStringLiteral("\\s")));
    return FillCheckComboBox(box, isTable ? TableSql(text) : sqlOrTable, field, {});
}

void SetComboBox(QComboBox* box, const QString& text) {
    if (!box) {
        ShowMethodError(QStringLiteral("SetComboBox"), QStringLiteral("没有要选择的下拉列表。"));
        return;
    }
    int index = -1;
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) == text) {
            index = i;
            break;
        }
    }
    // After this fallback the box shows an entry that differs from text, so a caller cannot take
    // the current item as proof of a match.
    if (index < 0 && !text.isEmpty() && box->count() > 0)
        index = 0;
    box->setCurrentIndex(index);
}

void SetCheckComboBox(CheckComboBox* box, const QString& text) {
    if (!box)
        return;
    QList<int> ticked;
    for (int i = 0; i < box->Count(); ++i) {
        const QString caption = box->Caption(i);
        // The empty caption has to be excluded because contains() is true for an empty string. A
        // caption that is part of a longer one is ticked along with it: the text "AB" ticks both
        // "A" and "AB".
        if (!caption.isEmpty() && text.contains(caption))
            ticked.append(i);
    }
    box->SetCheckedItems(ticked);
}

bool BindLookupComboBox(LookupComboBox* box, const QString& sql, const QString& listFields,
                        const QStringList& captions, const QList<int>& widths, const QString& keyField,
                        const SqlParams& params) {
    if (!box)
        return false;
    ResultSet rows;
    if (!GetQuery(rows, sql, params)) {
        box->Unbind();
        return false;
    }
    // Names are trimmed and blank ones dropped, so "Id; Name; " yields Id and Name. Captions and
    // widths must line up with the list as it stands after that.
    QStringList fields;
    for (const QString& name : listFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!name.trimmed().isEmpty())
            fields.append(name.trimmed());
    }
    return box->Bind(std::move(rows), fields, captions, widths, keyField);
}

QString GetLookupColumnValue(const LookupComboBox* box, int column) {
    return box ? box->ColumnValue(box->CurrentRow(), column) : QString();
}

bool OpenWithShell(const QString& target) {
    if (UiPrompt::Current().OpenExternally(target))
        return true;
    const QFileInfo info(target);
    const QString place = QDir::toNativeSeparators(target);
    // The order of the tests matters: an existing folder also passes exists(), so it is asked for
    // first. An absolute path counts as a file even when nothing is there, and only what is left
    // is reported as a web address.
    if (info.isDir()) {
        ShowTip(QStringLiteral("无法打开文件夹：这台电脑上没有设置文件管理器。\n\n文件夹在：%1").arg(place));
    } else if (info.exists() || QDir::isAbsolutePath(target)) {
        ShowTip(QStringLiteral("无法打开文件“%1”：这台电脑上没有设置打开这类文件的程序。\n\n文件在：%2")
                    .arg(info.fileName(), place));
    } else {
        ShowTip(QStringLiteral("无法打开网页：这台电脑上没有设置浏览器。\n\n网址：%1").arg(target));
    }
    return false;
}
