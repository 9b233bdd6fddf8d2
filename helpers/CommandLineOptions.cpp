/*
 * Turns a mode's arguments into option and value pairs and checks dates among them. Parse walks
 * the list once from left to right and stops at the first problem, answering one message and no
 * values. It does not look at what a value says; ReadDate and DateRangeProblem do that for the
 * values a mode hands them.
 */
#include "helpers/CommandLineOptions.h"

#include "helpers/DateFormats.h"

CommandLineOptions::Parsed CommandLineOptions::Parse(const QStringList& arguments,
                                                     const QList<Option>& options) {
    Parsed parsed;
    const auto fail = [&parsed](const QString& error) {
        parsed.ok = false;
        parsed.error = error;
        parsed.values.clear();
        return parsed;
    };
    QStringList seen;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.startsWith(u'-'))
            return fail(QStringLiteral("多余的参数：%1").arg(argument));
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        const Option* option = nullptr;
        for (const Option& known : options) {
            if (known.name == name)
                option = &known;
        }
        if (!option)
            return fail(QStringLiteral("未知的选项：%1").arg(name));
        if (!option->repeatable && seen.contains(name))
            return fail(QStringLiteral("选项 %1 只能给一次").arg(name));
        seen.append(name);

        if (option->flag) {
            // Even "--no-title=" with nothing after the sign is refused.
            if (equals >= 0)
                return fail(QStringLiteral("选项 %1 后面不带值").arg(name));
            parsed.values.append(Value{name, QString()});
            continue;
        }
        QString value;
        // Only the first "=" separates, so "--name=a=b" gives "a=b". Without one, the next
        // argument is consumed as the value, and a single dash is allowed there: "-5" is a value.
        if (equals >= 0)
            value = argument.mid(equals + 1);
        else if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1String("--")))
            value = arguments[++i];
        // Reached by "--from=" as well as by "--from" at the end or before another option.
        if (value.isEmpty())
            return fail(QStringLiteral("选项 %1 后面缺少%2").arg(name, option->valueName));
        parsed.values.append(Value{name, value});
    }
    parsed.ok = true;
    return parsed;
}

QDate CommandLineOptions::ReadDate(const Value& value, QString* error) {
    const QDate date = ReadStrictDate(value.value);
    if (!date.isValid())
        *error = QStringLiteral("选项 %1 的日期不对：%2（应写成 yyyy-MM-dd，例如 2024-03-05）")
                     .arg(value.option, value.value);
    return date;
}

QString CommandLineOptions::DateRangeProblem(const QDate& from, const QDate& to) {
    // A missing day leaves that end open, and equal days pass as a range of one day.
    if (from.isValid() && to.isValid() && from > to)
        return QStringLiteral("开始日期 %1 晚于结束日期 %2").arg(DateText(from), DateText(to));
    return QString();
}
