#pragma once

#include "db/ConnectionOptions.h"

#include <QString>
#include <QStringList>

#include <functional>

// Moving an office from its database file to a server (receiptdesk --copy-to-server): every table of the file
// with every row, into an empty server database, which is set up from the program's schema as --init-server
// sets one up. All of it happens in one transaction on the server, which is committed only after the copy
// was checked: as many rows in every table as in the file, and the same sums, to the fen, of every amount
// column (the REAL columns). The file is only read, under an exclusive hold (no program may work on it
// meanwhile), and is left exactly as it was.
namespace ServerCopy {

struct Result {
    bool ok = false;
    QStringList lines; // what was copied, table by table (also when the check failed)
    QString error;     // why nothing was copied
};

// progress receives a line now and then while the rows go over (a big file takes minutes).
Result CopyFileToServer(const ConnectionOptions& file, const ConnectionOptions& server,
                        const std::function<void(const QString& line)>& progress = {});

} // namespace ServerCopy
