/*
 * Builds a two-level tree, one group per dataset and one row per column, and turns a row into a
 * drag payload or an activation signal. SetSample rebuilds the tree from the first record of each
 * result set and keeps dataset, column name and picture flag in the data roles of column 0. The
 * double-click handler, mimeData and FieldItem read these roles, not the visible texts. FieldMime
 * writes the payload that ReadFieldMime takes apart, so the two must change together.
 */
#include "report/DesignerFieldList.h"

#include "grid/GridColumn.h"
#include "report/DesignerSample.h"
#include "report/FieldCaptions.h"
#include "report/FieldReference.h"

#include <QHeaderView>
#include <QMimeData>

namespace {

// Stored on column 0 of the field rows; group headings carry none of them.
enum Role { DatasetRole = Qt::UserRole, ColumnRole, PictureRole };

// The picture columns of "t" (a picture not yet chosen reads as null, not as a blob).
bool PictureColumn(const QString& dataset, const QString& column) {
    // The dataset name has to match exactly, the column name in any case.
    return dataset == QLatin1String("t") &&
           (column.compare(QLatin1String("Logo"), Qt::CaseInsensitive) == 0 ||
            column.compare(QLatin1String("QRCode"), Qt::CaseInsensitive) == 0);
}

// picture goes in and out: true on entry forces the picture wording even for a null value, and a
// blob in the first record sets it. Without records the flag is left as it came.
QString SampleText(const ResultSet& set, int field, bool* picture) {
    if (set.RecordCount() == 0)
        return {};
    if (*picture || set.TypeAt(0, field) == ResultSet::Type::Blob) {
        *picture = true;
        const QByteArray bytes = set.Blob(0, field);
        // Rounds up to whole KB: 1 byte gives 1024 / 1024 = 1, 1025 bytes give 2048 / 1024 = 2.
        return bytes.isEmpty() ? QStringLiteral("（图片：未设置）")
                               : QStringLiteral("（图片，%1 KB）").arg((bytes.size() + 1023) / 1024);
    }
    // Numbers as the list shows them: 2200, not 2200.0.
    QString text = set.TypeAt(0, field) == ResultSet::Type::Real ? ColumnNumberText(set.Real(0, field), -1)
                                                                 : set.Text(0, field);
    // A line break would not fit the single-line rows of uniform height.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A text of 60 characters stays whole; one of 61 is cut to 60 plus the ellipsis.
    return text.size() > 60 ? text.left(60) + QStringLiteral("…") : text;
}

} // namespace

const QString DesignerFieldList::MimeType = QStringLiteral("application/x-receiptdesk-field");

DesignerFieldList::DesignerFieldList(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(3);
    setHeaderLabels({QStringLiteral("字段"), QStringLiteral("名称"), QStringLiteral("样例值")});
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    header()->setSectionResizeMode(NameColumn, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(CaptionColumn, QHeaderView::ResizeToContents);
    setToolTip(QStringLiteral("把字段拖到页面上即可放置；双击字段放在页面左上角"));
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Group headings have no parent and stand for no field, so a double-click on one places
        // nothing.
        if (!item || !item->parent())
            return;
        emit fieldActivated(item->data(0, DatasetRole).toString(), item->data(0, ColumnRole).toString(),
                            item->data(0, PictureRole).toBool());
    });
}

// Replaces all rows, so item pointers obtained earlier from FieldItem are dangling afterwards. The
// rows hold copies; sample need not outlive the call.
void DesignerFieldList::SetSample(const Report::DesignerSample& sample) {
    clear();
    const struct {
        QString dataset;
        QString caption;
        const ResultSet* set;
    } groups[] = {
        {QStringLiteral("d"),
         sample.stored ? QStringLiteral("d（收据：最新一张，不含回收站）")
                       : QStringLiteral("d（收据：示例数据）"),
         &sample.d},
        {QStringLiteral("t"), QStringLiteral("t（界面文字与图片）"), &sample.t},
    };
    for (const auto& group : groups) {
        auto* top = new QTreeWidgetItem(this, {group.caption});
        // Enabled but neither selectable nor draggable: a heading can be folded, not placed.
        top->setFlags(Qt::ItemIsEnabled);
        // Across the whole width, so that its long caption does not widen the name column.
        top->setFirstColumnSpanned(true);
        for (int field = 0; field < group.set->FieldCount(); ++field) {
            const QString column = group.set->FieldName(field);
            // The name decides first, so an unset picture column still counts as a picture;
            // SampleText can turn the flag on but not off.
            bool picture = PictureColumn(group.dataset, column);
            const QString value = SampleText(*group.set, field, &picture);
            const QString caption = Report::FieldCaption(group.dataset, column);
            auto* item = new QTreeWidgetItem(top, {column, caption, value});
            item->setData(0, DatasetRole, group.dataset);
            item->setData(0, ColumnRole, column);
            item->setData(0, PictureRole, picture);
            const QString reference = Report::Reference(group.dataset, column);
            item->setToolTip(NameColumn,
                             caption.isEmpty() ? reference : reference + QLatin1Char(' ') + caption);
            item->setToolTip(CaptionColumn, item->toolTip(NameColumn));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
        top->setExpanded(true);
    }
}

void DesignerFieldList::Filter(const QString& text) {
    // Group headings stay visible even when all their rows are hidden.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = topLevelItem(i);
        for (int j = 0; j < top->childCount(); ++j) {
            QTreeWidgetItem* item = top->child(j);
            bool shown = text.isEmpty();
            for (int column : {NameColumn, CaptionColumn, SampleColumn})
                shown = shown || item->text(column).contains(text, Qt::CaseInsensitive);
            item->setHidden(!shown);
        }
    }
}

// The dataset must match exactly, the column in any case. Rows hidden by Filter are found too.
QTreeWidgetItem* DesignerFieldList::FieldItem(const QString& dataset, const QString& column) const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = topLevelItem(i);
        for (int j = 0; j < top->childCount(); ++j) {
            QTreeWidgetItem* item = top->child(j);
            if (item->data(0, DatasetRole).toString() == dataset &&
                item->data(0, ColumnRole).toString().compare(column, Qt::CaseInsensitive) == 0)
                return item;
        }
    }
    return nullptr;
}

QMimeData* DesignerFieldList::FieldMime(const QString& dataset, const QString& column, bool picture) {
    auto* mime = new QMimeData;
    // Three lines in UTF-8, for example "t", "Logo", "picture".
    const QString payload = dataset + QLatin1Char('\n') + column + QLatin1Char('\n') +
                            (picture ? QStringLiteral("picture") : QStringLiteral("text"));
    mime->setData(MimeType, payload.toUtf8());
    mime->setText(Report::Reference(dataset, column));
    return mime;
}

bool DesignerFieldList::ReadFieldMime(const QMimeData* mime, QString* dataset, QString* column,
                                      bool* picture) {
    if (!mime || !mime->hasFormat(MimeType))
        return false;
    const QStringList parts = QString::fromUtf8(mime->data(MimeType)).split(QLatin1Char('\n'));
    // The outputs are written only once the payload has passed this check. A third part other than
    // "picture" counts as text.
    if (parts.size() != 3 || parts[1].isEmpty())
        return false;
    *dataset = parts[0];
    *column = parts[1];
    *picture = parts[2] == QLatin1String("picture");
    return true;
}

QMimeData* DesignerFieldList::mimeData(const QList<QTreeWidgetItem*>& items) const {
    // Without mime data the view starts no drag. Single selection means the first item is the one
    // dragged.
    if (items.isEmpty() || !items.first()->parent())
        return nullptr;
    const QTreeWidgetItem* item = items.first();
    return FieldMime(item->data(0, DatasetRole).toString(), item->data(0, ColumnRole).toString(),
                     item->data(0, PictureRole).toBool());
}

QStringList DesignerFieldList::mimeTypes() const {
    return {MimeType, QStringLiteral("text/plain")};
}
