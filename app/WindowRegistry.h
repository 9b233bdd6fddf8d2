#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The windows opened from the main menu: each is made the first time it is chosen, kept until the program
// ends, shown without modality, and brought to the front when chosen again. A window plugs in with one line:
//     windows.Register(QStringLiteral("TfrmUser"), [this] { return new TfrmUser(this); });
class WindowRegistry : public QObject {
    Q_OBJECT

public:
    using Factory = std::function<QWidget*()>;

    explicit WindowRegistry(QObject* parent = nullptr) : QObject(parent) {}

    void Register(const QString& name, Factory factory);
    bool IsRegistered(const QString& name) const { return m_factories.contains(name); }
    // Makes the window on first use, shows it and brings it to the front; nullptr when none is registered.
    QWidget* Show(const QString& name);
    // The window if it was made already.
    QWidget* Existing(const QString& name) const { return m_windows.value(name); }
    // Makes the window without showing it (a window that other windows call into before it is shown).
    QWidget* Get(const QString& name);
    // Closes and forgets every window made so far but the one named keep (after the database was replaced:
    // the next choice of a menu item makes its window anew from the data as it is now).
    void CloseAllExcept(const QString& keep);

signals:
    void registered(const QString& name);

private:
    QHash<QString, Factory> m_factories;
    QHash<QString, QPointer<QWidget>> m_windows;
};
