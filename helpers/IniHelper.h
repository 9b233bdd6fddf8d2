#pragma once

#include <QString>

// The settings file. Each routine opens the file, does one read or write and closes it again, so a value
// written is seen by the next read at once. The file name kConfigFile means the settings file in the program
// folder; any other name is used as the path unchanged. Reads give the caller's default for a missing file or
// key; the failure values (empty text, -1, false) stand for a file that exists but cannot be read or written.
// The file is UTF-8; booleans are written "1"/"0" and read as integers (non-zero is true).

inline const QString kConfigFile = QStringLiteral("Data/Config.ini");
inline const QString kMainSection = QStringLiteral("Main");

QString IniReadString(const QString& section, const QString& key, const QString& defaultValue,
                      const QString& fileName = kConfigFile);
int IniReadInteger(const QString& section, const QString& key, int defaultValue,
                   const QString& fileName = kConfigFile);
bool IniReadBool(const QString& section, const QString& key, bool defaultValue,
                 const QString& fileName = kConfigFile);
bool IniWriteString(const QString& section, const QString& key, const QString& value,
                    const QString& fileName = kConfigFile);
bool IniWriteInteger(const QString& section, const QString& key, int value,
                     const QString& fileName = kConfigFile);
bool IniWriteBool(const QString& section, const QString& key, bool value,
                  const QString& fileName = kConfigFile);
bool IniDeleteKey(const QString& section, const QString& key, const QString& fileName = kConfigFile);

// A settings file larger than this is not read: it cannot be one the program wrote, and reading it for every
// value would stall the program.
inline constexpr qint64 kIniSizeLimit = 1024 * 1024;

// Why the settings file cannot be used (too large, not a file, unreadable), in a sentence for the user; empty
// when it can be used or does not exist yet.
QString IniFileProblem(const QString& fileName = kConfigFile);

// The path a file-name argument stands for (the path rule above).
QString IniResolvePath(const QString& fileName);
