#pragma once

#include <QTreeWidget>

class QMimeData;
namespace Report {
struct DesignerSample;
}

// The fields a template can show: the columns of "d" (the receipt) and "t" (the interface texts), each with
// its Chinese caption (Report::FieldCaption) and its value in the sample. A field dragged onto the page
// becomes a text item showing it (a picture column an image item); dropped into a text box it is typed in as
// its reference.
class DesignerFieldList : public QTreeWidget {
    Q_OBJECT

public:
    // The list's columns.
    enum Column { NameColumn, CaptionColumn, SampleColumn };

    explicit DesignerFieldList(QWidget* parent = nullptr);

    void SetSample(const Report::DesignerSample& sample);
    // Shows only the fields whose name, caption or sample value contains text.
    void Filter(const QString& text);
    // The field item for a column, or nullptr.
    QTreeWidgetItem* FieldItem(const QString& dataset, const QString& column) const;

    // What a dragged field carries: our own type plus its reference as plain text.
    static QMimeData* FieldMime(const QString& dataset, const QString& column, bool picture);
    static bool ReadFieldMime(const QMimeData* mime, QString* dataset, QString* column, bool* picture);
    static const QString MimeType;

signals:
    // A field was double-clicked: the designer places it.
    void fieldActivated(const QString& dataset, const QString& column, bool picture);

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
};
