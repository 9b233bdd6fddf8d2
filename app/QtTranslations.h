#pragma once

#include <QString>

// Qt's own texts in Chinese: the file dialogs ("查看：", "文件名：", "保存", "取消"), the line edits' context
// menu ("撤销", "复制", "粘贴", …) and the standard buttons. The translations come with the Qt installation
// (Debian package qt6-translations-l10n), in Qt's translations folder.
namespace QtTranslations {

// Qt's translations folder.
QString Folder();
// Loads qtbase_zh_CN.qm (and, where present, qt_zh_CN.qm) from Folder() and installs them into the running
// application. False, with nothing installed, when qtbase_zh_CN.qm is missing or unreadable: Qt then speaks
// English.
bool Install();

} // namespace QtTranslations
