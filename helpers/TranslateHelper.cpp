#include "helpers/TranslateHelper.h"

#include "widgets/DataGridView.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace {

using InterfaceTexts::TextPairs;

// What one caption of holder was built with and what the last translation made of it, kept on holder under
// a name of the caption's own (the title, a header cell, a column).
class CaptionTranslator {
public:
    explicit CaptionTranslator(const TextPairs& pairs) : m_pairs(pairs) {}

    // The caption to show instead of shown.
    QString Translated(QObject* holder, const QByteArray& caption, const QString& shown) const {
        const QByteArray builtKey = "interfaceText.built." + caption;
        const QByteArray madeKey = "interfaceText.made." + caption;
        const QVariant made = holder->property(madeKey.constData());
        // Shown as the last translation left it: translate from what it was built with.
        const QString built = made.isValid() && made.toString() == shown
                                  ? holder->property(builtKey.constData()).toString()
                                  : shown;
        const QString result = InterfaceTexts::Translate(built, m_pairs);
        holder->setProperty(builtKey.constData(), built);
        holder->setProperty(madeKey.constData(), result);
        return result;
    }

    template <typename Get, typename Set>
    void Apply(QObject* holder, const QByteArray& caption, Get get, Set set) const {
        const QString shown = get();
        const QString result = Translated(holder, caption, shown);
        if (result != shown)
            set(result);
    }

private:
    const TextPairs& m_pairs;
};

// A window of its own, or a window placed inside another one (every window is named "frm…").
bool IsOtherWindow(const QWidget* widget) {
    if (qobject_cast<const QMenu*>(widget))
        return false; // a menu pops up as a window, but it is the window's own
    return widget->isWindow() || widget->objectName().startsWith(QLatin1String("frm"));
}

void TranslateWidget(QWidget* w, const CaptionTranslator& t) {
    const QByteArray text("text");
    if (auto* label = qobject_cast<QLabel*>(w)) {
        t.Apply(
            label, text, [label] { return label->text(); }, [label](const QString& s) { label->setText(s); });
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
        t.Apply(
            box, text, [box] { return box->title(); }, [box](const QString& s) { box->setTitle(s); });
    } else if (qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w) ||
               qobject_cast<QRadioButton*>(w)) {
        auto* button = static_cast<QAbstractButton*>(w);
        t.Apply(
            button, text, [button] { return button->text(); },
            [button](const QString& s) { button->setText(s); });
    } else if (auto* grid = qobject_cast<QTableWidget*>(w)) {
        for (int column = 0; column < grid->columnCount(); ++column) {
            QTableWidgetItem* header = grid->horizontalHeaderItem(column);
            if (!header)
                continue;
            t.Apply(
                grid, "header" + QByteArray::number(column), [header] { return header->text(); },
                [header](const QString& s) { header->setText(s); });
        }
    }
}

// The window's own controls, menus and menu items, depth first in the order they were made.
void TranslateChildren(QObject* parent, const CaptionTranslator& t) {
    const QObjectList children = parent->children(); // a copy: the walk never runs over a list that changes
    for (QObject* child : children) {
        if (auto* widget = qobject_cast<QWidget*>(child)) {
            if (IsOtherWindow(widget))
                continue;
            TranslateWidget(widget, t);
        } else if (auto* item = qobject_cast<QAction*>(child)) {
            // A menu's title is the text of its own action.
            if (!item->isSeparator())
                t.Apply(
                    item, "text", [item] { return item->text(); },
                    [item](const QString& s) { item->setText(s); });
        }
        TranslateChildren(child, t);
    }
}

} // namespace

void ApplyTranslate(QWidget* form, const QList<DataGridView*>& views) {
    ApplyTranslate(form, views, InterfaceTexts::LoadPairs());
}

void ApplyTranslate(QWidget* form, const QList<DataGridView*>& views,
                    const InterfaceTexts::TextPairs& pairs) {
    // No texts (an empty table, or one that could not be read): the captions stay as they are.
    if (!form || pairs.isEmpty())
        return;
    const CaptionTranslator t(pairs);
    t.Apply(
        form, "windowTitle", [form] { return form->windowTitle(); },
        [form](const QString& s) { form->setWindowTitle(s); });
    TranslateChildren(form, t);
    for (DataGridView* view : views) {
        if (!view)
            continue;
        for (int column = 0; column < view->Model()->Columns().size(); ++column) {
            t.Apply(
                view, "column" + QByteArray::number(column),
                [view, column] { return view->Model()->Column(column).caption; },
                [view, column](const QString& s) { view->SetCaption(column, s); });
        }
    }
}
