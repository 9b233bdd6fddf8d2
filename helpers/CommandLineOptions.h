#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The options of the program's command-line modes (--export-receipts, --print-pdf): each written
// "--name value" or "--name=value" (a flag alone: "--name"); a value may not start with "--". Messages are
// one line in Chinese.
namespace CommandLineOptions {

struct Option {
    QString name;            // "--from"
    QString valueName;       // what the value is, for "选项 --from 后面缺少日期（yyyy-MM-dd）"
    bool repeatable = false; // may be given more than once
    bool flag = false;       // takes no value ("--no-title"); its Value holds empty text
};

struct Value {
    QString option;
    QString value;
};

struct Parsed {
    bool ok = false;
    QString error;
    QList<Value> values; // in the order given
};

// Reads the arguments that follow the program's name against the options known to a mode.
Parsed Parse(const QStringList& arguments, const QList<Option>& options);

// The value of a date option (--from, --to): exactly yyyy-MM-dd, a day that exists. An invalid date and the
// message ("选项 --from 的日期不对：…（应写成 yyyy-MM-dd，例如 2024-03-05）") in error otherwise.
QDate ReadDate(const Value& value, QString* error);
// "开始日期 … 晚于结束日期 …" when both days are given and from is after to; empty text otherwise.
QString DateRangeProblem(const QDate& from, const QDate& to);

} // namespace CommandLineOptions
