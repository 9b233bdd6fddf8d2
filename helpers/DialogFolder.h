#pragma once

#include <QString>

// Where a file dialog starts: in the folder of the file last chosen in any file dialog (kept in the settings
// file as LastFolder), else in the user's documents folder (the home folder when there is none) — never in
// the program's own folder, where the clerk's files do not belong.
namespace DialogFolder {

// The folder the next dialog starts in.
QString StartFolder();
// The path a dialog is opened with: an empty proposal gives StartFolder(); a proposal that is only a file
// name (or a relative path) is put into StartFolder(), so that an export keeps its proposed name; an
// absolute proposal is kept as it is (the caller knows where the file belongs).
QString StartPath(const QString& proposal);
// Remembers the folder of a chosen file for the next dialog. An empty path, and a file in the program folder
// itself or in its Data folder (templates, the program's own data), leave the remembered folder as it is.
void Remember(const QString& chosenPath);

} // namespace DialogFolder
