#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QString QtTranslations::Folder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool QtTranslations::Install() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    auto* base = new QTranslator(app);
    if (!base->load(QStringLiteral("qtbase_zh_CN"), Folder())) {
        delete base;
        return false;
    }
    QCoreApplication::installTranslator(base);
    // The catalogue of the other Qt modules (print dialogs and the like); not every installation has it.
    auto* rest = new QTranslator(app);
    if (rest->load(QStringLiteral("qt_zh_CN"), Folder()))
        QCoreApplication::installTranslator(rest);
    else
        delete rest;
    return true;
}
