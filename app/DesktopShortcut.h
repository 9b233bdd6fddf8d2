#pragma once

#include <QString>

// The desktop launcher of the program: "<ShortcutName>.desktop" in the user's desktop folder, starting the
// executable in the program folder with the program's icon. Written anew at every start.
namespace DesktopShortcut {

// The launcher's text for a program at executable, run from folder, with icon.
QString LauncherText(const QString& name, const QString& executable, const QString& folder,
                     const QString& icon);
// Writes (replaces) the launcher; empty text on success, otherwise the reason.
QString Create(const QString& name);

} // namespace DesktopShortcut
