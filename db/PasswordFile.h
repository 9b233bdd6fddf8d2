#pragma once

#include "db/ConnectionOptions.h"

#include <QString>

// The password file through which libpq finds the password of a server login (the program keeps none): the
// file the environment variable PGPASSFILE names, else .pgpass in the home folder of the user who runs the
// program, one line "host:port:database:user:password" per login ("*" matches anything; ":" and "\" in a
// field are written "\:" and "\\"), readable by that user only.
namespace PasswordFile {

// The file libpq reads.
QString Path();
// True when a line of the file gives a password for server (as libpq matches: the first line whose four
// fields match, "*" matching any value; an empty host is "localhost").
bool HasEntry(const ServerAddress& server);
// Writes password for server into the file: the line with exactly these four fields is replaced, or one is
// added; every other line stays. The file is written whole under a temporary name readable by its owner
// only (mode 0600) and then renamed into place, so that no one else can read it at any moment and a failure
// leaves the old file as it was. Empty text when written, else the reason.
QString Store(const ServerAddress& server, const QString& password);

} // namespace PasswordFile
