#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

namespace {

QWidget* Parent() {
    return QApplication::activeWindow();
}

} // namespace

void WidgetPrompt::Message(Kind kind, const QString& caption, const QString& text) {
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == Kind::Error)
        icon = QMessageBox::Critical;
    else if (kind == Kind::Plain)
        icon = QMessageBox::NoIcon;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, Parent());
    box.setWindowModality(Qt::ApplicationModal);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

bool WidgetPrompt::Ask(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, Parent());
    box.setWindowModality(Qt::ApplicationModal);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

UiPrompt::Answer WidgetPrompt::AskYesNoCancel(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Parent());
    box.setWindowModality(Qt::ApplicationModal);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

std::optional<QString> WidgetPrompt::Input(const QString& caption, const QString& prompt,
                                           const QString& value) {
    QInputDialog dialog(Parent());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString WidgetPrompt::OpenFileName(const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(Parent(), caption, folder, filter);
}

QString WidgetPrompt::SaveFileName(const QString& caption, const QString& path, const QString& filter) {
    // An export of the same day under the same name simply replaces the earlier file.
    QString selected;
    QString chosen = QFileDialog::getSaveFileName(Parent(), caption, path, filter, &selected,
                                                  QFileDialog::DontConfirmOverwrite);
    // A name typed without an extension takes the one of the chosen file type.
    static const QRegularExpression extension(QStringLiteral("\\*(\\.[A-Za-z0-9]+)"));
    const QRegularExpressionMatch match = extension.match(selected);
    if (!chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty() && match.hasMatch())
        chosen += match.captured(1);
    return chosen;
}

void WidgetPrompt::OpenExternally(const QString& target) {
    const bool isPath = QFileInfo::exists(target) || QDir::isAbsolutePath(target);
    QDesktopServices::openUrl(isPath ? QUrl::fromLocalFile(target) : QUrl::fromUserInput(target));
}

bool WidgetPrompt::StartProgram(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}
