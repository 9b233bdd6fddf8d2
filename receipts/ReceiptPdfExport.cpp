/*
 * Turns command-line arguments into an export request and renders the requested receipts to a PDF.
 * ParseArguments checks only the form of the command; Run then resolves the template, prepares the
 * receipts and writes the file, stopping at the first step that fails. Both report failure through
 * an ok flag and a text instead of throwing. Run does not read dataFolder, so a caller has to
 * apply it beforehand.
 */
#include "receipts/ReceiptPdfExport.h"

#include "helpers/CommandLineOptions.h"
#include "receipts/ReceiptPrinting.h"
#include "report/ReportOutput.h"
#include "report/TemplateCatalogue.h"

#include <QDir>

namespace {

const QString kPdfOption = QStringLiteral("--print-pdf");
const QString kReceiptOption = QStringLiteral("--receipt");
const QString kTemplateOption = QStringLiteral("--template");
const QString kDataOption = QStringLiteral("--data");

QString ValueName(const QString& option) {
    if (option == kPdfOption)
        return QStringLiteral("PDF 文件的路径");
    if (option == kReceiptOption)
        return QStringLiteral("单据编号");
    if (option == kTemplateOption)
        return QStringLiteral("模板名称");
    // Reached for whatever option is not matched above, so a new option needs its own branch here
    // and in the loop of ParseArguments.
    return QStringLiteral("程序文件夹（其中有 Data 文件夹）");
}

} // namespace

QString ReceiptPdfExport::Usage() {
    return QStringLiteral(
        "用法：receiptdesk --print-pdf 文件.pdf --receipt 单据编号 [--receipt 单据编号 ...] "
        "[--template 模板名称] [--data 程序文件夹]");
}

ReceiptPdfExport::ParsedArguments ReceiptPdfExport::ParseArguments(const QStringList& arguments) {
    ParsedArguments parsed;
    // Returns a copy of parsed, so request may already be partly filled on failure; callers must
    // look at ok first.
    const auto fail = [&parsed](const QString& error) {
        parsed.ok = false;
        parsed.error = error;
        return parsed;
    };
    // The third field marks --receipt as repeatable; the other options may appear once.
    const CommandLineOptions::Parsed options =
        CommandLineOptions::Parse(arguments, {{kPdfOption, ValueName(kPdfOption)},
                                              {kReceiptOption, ValueName(kReceiptOption), true},
                                              {kTemplateOption, ValueName(kTemplateOption)},
                                              {kDataOption, ValueName(kDataOption)}});
    if (!options.ok)
        return fail(options.error);
    // Receipt numbers are appended in command-line order, and repeated ones are not removed here.
    for (const CommandLineOptions::Value& v : options.values) {
        if (v.option == kPdfOption)
            parsed.request.path = v.value;
        else if (v.option == kReceiptOption)
            parsed.request.numbers.append(v.value);
        else if (v.option == kTemplateOption)
            parsed.request.templateName = v.value;
        else
            parsed.request.dataFolder = v.value;
    }
    if (parsed.request.path.isEmpty())
        return fail(QStringLiteral("缺少选项 %1 和 PDF 文件的路径").arg(kPdfOption));
    if (parsed.request.numbers.isEmpty())
        return fail(QStringLiteral("缺少选项 %1：至少要给一个单据编号").arg(kReceiptOption));
    parsed.ok = true;
    return parsed;
}

ReceiptPdfExport::Result ReceiptPdfExport::Run(const Request& request) {
    Result result;
    // An empty name means that --template was not given, so the currently selected template is
    // used.
    const TemplateCatalogue::Choice choice = request.templateName.isEmpty()
                                                 ? TemplateCatalogue::CurrentTemplate()
                                                 : TemplateCatalogue::Named(request.templateName);
    // An empty path is how the catalogue signals that no template was found; the reason is in
    // error.
    if (choice.path.isEmpty()) {
        result.message = choice.error;
        return result;
    }
    const ReceiptPrinting::Prepared prepared = ReceiptPrinting::Prepare(choice.path, request.numbers);
    // Missing numbers are tested before the general ok() so that the message can list them. One
    // unknown number cancels the whole export: for A-001 and A-009 with only A-001 stored, neither
    // is written.
    if (!prepared.missing.isEmpty()) {
        result.message = QStringLiteral("找不到单据：%1（没有写入 PDF 文件）")
                             .arg(prepared.missing.join(QStringLiteral("、")));
        return result;
    }
    if (!prepared.ok()) {
        // Only database errors get a lead-in; other problems are shown with their own text.
        result.message = prepared.problem == ReceiptPrinting::Prepared::Problem::Database
                             ? QStringLiteral("无法读取收据：%1").arg(prepared.error)
                             : prepared.error;
        return result;
    }
    QString error;
    if (!Report::WritePdf(prepared.job, request.path, &error)) {
        result.message = error;
        return result;
    }
    result.ok = true;
    // Receipts and pages are counted separately because the two figures can differ, for example
    // when a receipt runs over several pages.
    result.receipts = int(prepared.numbers.size());
    result.pages = int(prepared.job.pages.size());
    result.message = QStringLiteral("已用模板“%1”输出 %2 张收据（%3 页）到 %4")
                         .arg(choice.name)
                         .arg(result.receipts)
                         .arg(result.pages)
                         .arg(QDir::toNativeSeparators(request.path));
    return result;
}
