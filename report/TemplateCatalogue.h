#pragma once

#include <QString>
#include <QStringList>

// The template catalogue: the ".fr3" files in the program folder's Data/Template, listed by name without
// the extension, and the current template, remembered by its position in that list ([Main] TemplateIndex).
namespace TemplateCatalogue {

inline const QString kExtension = QStringLiteral(".fr3");

// Program folder + "Data/Template" (no trailing '/').
QString Folder();
// The template names in catalogue order (sorted by name, see ListFilesByExtension).
QStringList Names();
// The file of a template: Folder() + "/" + name + ".fr3".
QString PathOf(const QString& name);

// The current template index that a catalogue of `count` templates keeps when the settings hold `stored`:
// an index past the last position becomes 0; a negative one (the settings could not be read) stays, and
// then no template is current.
int EffectiveIndex(int stored, int count);

// The current template as a print needs it: its file, or why there is none (a message for the clerk).
struct Choice {
    QString name;
    QString path;  // empty when there is no current template
    QString error; // set when path is empty
};
Choice ChooseCurrent(const QStringList& names, int index);
// The same, straight from the folder and the settings file, changing nothing (for the command line).
Choice CurrentTemplate();
// The template of that name (exactly a catalogue name), or why there is none.
Choice Named(const QString& name);

} // namespace TemplateCatalogue
