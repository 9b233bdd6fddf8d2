/*
 * Points the program at a temporary folder for the life of the object, and offers a way to run a
 * check without root's rights.
 */
#include "support/TestFolder.h"

#include "support/FaultRun.h"

#include "helpers/AppEnvironment.h"

#include <QDir>
#include <QFile>


TestFolder::TestFolder() {
    // Readable by others, so that an unprivileged child (RunUnprivileged) can reach it.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                            QFileDevice::ExeGroup);
    QDir(m_dir.path()).mkpath(QStringLiteral("Data"));
    AppEnvironment::SetProgramFolder(m_dir.path());
}

TestFolder::~TestFolder() {
    // The member m_dir is destroyed after this body, so the program folder is reset before the
    // directory disappears.
    AppEnvironment::SetProgramFolder(QString());
}

QString TestFolder::Path() const {
    return m_dir.path() + QLatin1Char('/');
}

std::optional<bool> RunUnprivileged(const std::function<bool()>& fn) {
    // RunAsClerk carries a string, so the yes or no travels as "1" or "0". A missing answer stays
    // nullopt and is not mistaken for false.
    const std::optional<QString> answer =
        RunAsClerk([&fn] { return fn() ? QStringLiteral("1") : QStringLiteral("0"); });
    if (!answer)
        return std::nullopt;
    return *answer == QStringLiteral("1");
}
