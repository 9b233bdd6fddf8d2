#include "widgets/WidgetPrompt.h"

#include "helpers/DialogFolder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QUrl>

namespace {

// Room in a title bar beside the caption: the window icon, the close (and other) buttons, the margins.
constexpr int kTitleBarAllowance = 150;
// No box is narrower than this, however short its caption and text.
constexpr int kLeastBoxWidth = 260;

QWidget* Parent() {
    return QApplication::activeWindow();
}

// Makes the box at least as wide as its caption needs. QMessageBox fits itself to its text when it is
// shown; an empty item of that width in its grid makes the fitting keep the caption's width too.
void FitToCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int width = WidgetPrompt::MinimumBoxWidth(box.windowTitle(), box.font());
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void Prepare(QMessageBox& box) {
    box.setWindowModality(Qt::ApplicationModal);
    FitToCaption(box);
}

} // namespace

int WidgetPrompt::MinimumBoxWidth(const QString& caption, const QFont& font) {
    // Title bars usually show their caption larger and bold; measure it so, to be on the safe side.
    QFont titleFont = font;
    titleFont.setBold(true);
    if (titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    else if (titleFont.pixelSize() > 0)
        titleFont.setPixelSize(titleFont.pixelSize() * 5 / 4);
    const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(caption);
    return std::max(kLeastBoxWidth, captionWidth + kTitleBarAllowance);
}

void WidgetPrompt::Message(Kind kind, const QString& caption, const QString& text) {
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == Kind::Error)
        icon = QMessageBox::Critical;
    else if (kind == Kind::Plain)
        icon = QMessageBox::NoIcon;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, Parent());
    Prepare(box);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

bool WidgetPrompt::Ask(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, Parent());
    Prepare(box);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

UiPrompt::Answer WidgetPrompt::AskYesNoCancel(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Parent());
    Prepare(box);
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

namespace {

std::optional<QString> RunInputBox(const QString& caption, const QString& prompt, const QString& value,
                                   QLineEdit::EchoMode echo) {
    QInputDialog dialog(Parent());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setTextEchoMode(echo);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace

std::optional<QString> WidgetPrompt::Input(const QString& caption, const QString& prompt,
                                           const QString& value) {
    return RunInputBox(caption, prompt, value, QLineEdit::Normal);
}

std::optional<QString> WidgetPrompt::InputSecret(const QString& caption, const QString& prompt) {
    return RunInputBox(caption, prompt, QString(), QLineEdit::Password);
}

void WidgetPrompt::Notify(const QString& text) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<QMainWindow*>(window);
        if (main && main->isVisible()) {
            main->statusBar()->showMessage(text, kNoteMilliseconds);
            return;
        }
    }
    UiPrompt::Notify(text);
}

QString WidgetPrompt::OpenFileName(const QString& caption, const QString& folder, const QString& filter) {
    const QString chosen =
        QFileDialog::getOpenFileName(Parent(), caption, DialogFolder::StartPath(folder), filter);
    DialogFolder::Remember(chosen);
    return chosen;
}

QString WidgetPrompt::SaveFileName(const QString& caption, const QString& path, const QString& filter) {
    // An export of the same day under the same name simply replaces the earlier file.
    QString selected;
    QString chosen = QFileDialog::getSaveFileName(Parent(), caption, DialogFolder::StartPath(path), filter,
                                                  &selected, QFileDialog::DontConfirmOverwrite);
    // A name typed without an extension takes the one of the chosen file type.
    static const QRegularExpression extension(QStringLiteral("\\*(\\.[A-Za-z0-9]+)"));
    const QRegularExpressionMatch match = extension.match(selected);
    if (!chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty() && match.hasMatch())
        chosen += match.captured(1);
    DialogFolder::Remember(chosen);
    return chosen;
}

bool WidgetPrompt::OpenExternally(const QString& target) {
    const bool isPath = QFileInfo::exists(target) || QDir::isAbsolutePath(target);
    return QDesktopServices::openUrl(isPath ? QUrl::fromLocalFile(target) : QUrl::fromUserInput(target));
}

bool WidgetPrompt::StartProgram(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}
