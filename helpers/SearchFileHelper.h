#pragma once

#include <QString>
#include <QStringList>

// Listing a folder.

// The names of the files in folder whose names end in extension (exact comparison, letter case counting;
// an empty extension takes every file), sorted by name. With withoutExtension, each name loses that ending.
// Only regular files are listed (a symbolic link by what it leads to): no sub-folders, devices, named pipes
// or dangling links; hidden files are. A missing folder lists nothing.
//
// The list is sorted because the order in which Linux file systems hand out a folder's entries is arbitrary
// and changes as files come and go, while callers remember entries by position (the current template is
// kept as an index into the template list). Whole file names are compared without regard to letter case
// first, then exactly: close to the order in which Windows lists a folder of the same files.
QStringList ListFilesByExtension(const QString& folder, const QString& extension, bool withoutExtension);
