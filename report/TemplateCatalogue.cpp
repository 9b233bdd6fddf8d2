/*
 * Turns the folder listing plus a remembered position or a name into either a template's name and
 * path or a message for the clerk. Both lookups list the folder anew and pass a found position to
 * ChooseCurrent(), so success has the same form for both.
 */
#include "report/TemplateCatalogue.h"

#include "helpers/AppEnvironment.h"
#include "helpers/SearchFileHelper.h"
#include "helpers/SettingKeys.h"

#include <QDir>

namespace TemplateCatalogue {

QString Folder() {
    return AppEnvironment::DataPath(QStringLiteral("Data/Template"));
}

QStringList Names() {
    return ListFilesByExtension(Folder(), kExtension, true);
}

QString PathOf(const QString& name) {
    return Folder() + QLatin1Char('/') + name + kExtension;
}

int EffectiveIndex(int stored, int count) {
    // With 3 templates a stored 3 becomes 0, while 2 and -1 stay. With none, 0 comes back and
    // ChooseCurrent() reports the empty list.
    return stored > count - 1 ? 0 : stored;
}

Choice ChooseCurrent(const QStringList& names, int index) {
    Choice choice;
    // Tested before the index, since with no templates every index is out of range and the clerk
    // would be told to choose one.
    if (names.isEmpty()) {
        choice.error =
            QStringLiteral("模板目录中还没有模板。请先在模板目录中放入模板（扩展名为 .fr3 的文件），"
                           "再点“模板管理”→“刷新模板列表”。\n模板目录：%1")
                .arg(QDir::toNativeSeparators(Folder()));
        return choice;
    }
    if (index < 0 || index >= names.size()) {
        choice.error = QStringLiteral("还没有选定当前模板，请在“模板管理”→“切换当前模板”中选择一个模板。");
        return choice;
    }
    choice.name = names.at(index);
    choice.path = PathOf(choice.name);
    return choice;
}

Choice CurrentTemplate() {
    const QStringList names = Names();
    return ChooseCurrent(names, EffectiveIndex(ReadSetting(Setting::TemplateIndex), int(names.size())));
}

Choice Named(const QString& name) {
    const QStringList names = Names();
    const qsizetype at = names.indexOf(name);
    if (at < 0) {
        Choice choice;
        choice.error = names.isEmpty() ? QStringLiteral("找不到模板“%1”：模板目录中没有模板（%2）。")
                                             .arg(name, QDir::toNativeSeparators(Folder()))
                                       : QStringLiteral("找不到模板“%1”。可用的模板：%2")
                                             .arg(name, names.join(QStringLiteral("、")));
        return choice;
    }
    return ChooseCurrent(names, int(at));
}

} // namespace TemplateCatalogue
