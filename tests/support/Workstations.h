#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QProcess;

// Other workstations on the database of a program folder, each a workstation_driver (the receipt editor in a
// process of its own) started with its command ({"save", "1000", "甲"}, {"modify", NUMBER, ADDRESS}); they
// begin their work together once every one of them is ready. Those still running at the end are killed.
class Workstations {
public:
    Workstations(const QString& driver, const QString& folder, const QList<QStringList>& commands);
    ~Workstations();
    Workstations(const Workstations&) = delete;
    Workstations& operator=(const Workstations&) = delete;

    // Waits until every one is ready, then lets all of them go; false when one did not get ready.
    bool Go();
    // Waits for every one to end: what each printed on stdout and stderr, and "exit N" for one that did not
    // end with 0.
    QStringList Finish();

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
