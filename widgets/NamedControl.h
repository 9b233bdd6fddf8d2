#pragma once

#include <QLatin1String>
#include <QObject>

#include <utility>

// Makes a control of type W with the given constructor arguments and names it: the object name is what
// look-ups, tests and the replacement of interface texts go by, so every control a clerk can see has one.
//   auto* btnRefresh = MakeNamed<QPushButton>("btnRefresh", QStringLiteral("刷新"), this);
template <typename W, typename... Args>
W* MakeNamed(const char* name, Args&&... args) {
    W* control = new W(std::forward<Args>(args)...);
    control->setObjectName(QLatin1String(name));
    return control;
}
