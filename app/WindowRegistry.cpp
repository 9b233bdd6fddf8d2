/*
 * Keeps factories and live windows under the same names; Show goes through Get, which runs a
 * factory only when no live window exists.
 */
#include "app/WindowRegistry.h"

void WindowRegistry::Register(const QString& name, Factory factory) {
    m_factories.insert(name, std::move(factory));
    emit registered(name);
}

QWidget* WindowRegistry::Get(const QString& name) {
    QPointer<QWidget>& window = m_windows[name];
    // Null on first use, and again once the window was deleted elsewhere, since QPointer clears
    // itself.
    if (!window) {
        const auto factory = m_factories.constFind(name);
        if (factory == m_factories.constEnd())
            return nullptr;
        window = (*factory)();
        if (window && window->parentWidget())
            window->setWindowFlag(Qt::Window, true); // its own window, owned by the main window
    }
    return window;
}

QWidget* WindowRegistry::Show(const QString& name) {
    QWidget* window = Get(name);
    if (!window)
        return nullptr;
    // show() alone would leave a minimized window minimized.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void WindowRegistry::CloseAllExcept(const QString& keep) {
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (it.key() == keep || !it.value()) {
            ++it;
            continue;
        }
        QWidget* window = it.value();
        window->hide();
        window->deleteLater();
        // deleteLater leaves the object alive for now; without erasing, Get could still return it.
        it = m_windows.erase(it);
    }
}
