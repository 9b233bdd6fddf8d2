#pragma once

#include "report/DesignerSample.h"
#include "report/TemplateEditing.h"

#include <QDialog>

class DesignerCanvas;
class DesignerFieldList;
class DesignerPagePanel;
class DesignerPreview;
class DesignerProperties;
class DesignerRuler;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTabWidget;
class QTimer;
class QToolBar;
namespace Report {
class DesignerDocument;
}

// The template designer: a modal window on one template file. The page in millimetres with rulers, zoom,
// grid and snapping (DesignerCanvas); the fields of the sample receipt to drag onto it (DesignerFieldList);
// the properties of the selected items (DesignerProperties) and of the page (DesignerPagePanel); a live
// preview with the sample receipt (DesignerPreview). Items that belong together can be grouped (组合), so
// that they are selected and moved as one. Every edit can be undone. Closing with unsaved changes asks
// "模板已修改，是否保存？". The message line at the bottom says what the designer is doing (placing an item,
// the item just placed, the zoom, a save).
class TfrmDesigner : public QDialog {
    Q_OBJECT

public:
    explicit TfrmDesigner(QWidget* parent = nullptr);
    ~TfrmDesigner() override;

    // Starts editing report; Save writes to path (empty: Save asks for a file name, as Save As does).
    void Open(const Report::ReportTemplate& report, const QString& path);
    // The newest stored receipt not in the recycle bin and the interface texts in use (or the made-up receipt
    // when there is none).
    void LoadSampleFromDatabase();
    // Replaces the sample (tests).
    void SetSample(ResultSet d, ResultSet t, bool stored);
    const Report::DesignerSample& Sample() const { return m_sample; }

    const QString& Path() const { return m_path; }
    // A template file was written during this session (the catalogue may have a new file after Save As).
    bool Written() const { return m_written; }
    Report::DesignerDocument* Document() const { return m_document; }

    bool Save();
    bool SaveAs();
    // Opens the digit-box helper and inserts what it lays out.
    void InsertDigitBoxes();
    // Places a field below the selection (or near the top-left corner).
    QString PlaceFieldNearSelection(const QString& dataset, const QString& column, bool picture);
    void ShowCalibration();
    // A note in the message line ("提示: " + text).
    void ShowMsg(const QString& text);
    // "适合宽度", "适合页面", then fixed percentages.
    void ChooseZoom(int index);

    QToolBar* tbFile = nullptr;
    QToolBar* tbArrange = nullptr;
    QAction* actSave = nullptr;
    QAction* actSaveAs = nullptr;
    QAction* actUndo = nullptr;
    QAction* actRedo = nullptr;
    QAction* actCut = nullptr;
    QAction* actCopy = nullptr;
    QAction* actPaste = nullptr;
    QAction* actDelete = nullptr;
    QAction* actSelect = nullptr;
    QAction* actInsertText = nullptr;
    QAction* actInsertImage = nullptr;
    QAction* actInsertLine = nullptr;
    QAction* actInsertRect = nullptr;
    QAction* actInsertBarcode = nullptr;
    QAction* actDigits = nullptr;
    QAction* actFront = nullptr;
    QAction* actBack = nullptr;
    QAction* actLock = nullptr;
    QAction* actGroup = nullptr;
    QAction* actUngroup = nullptr;
    QAction* actAlignLeft = nullptr;
    QAction* actAlignRight = nullptr;
    QAction* actAlignTop = nullptr;
    QAction* actAlignBottom = nullptr;
    QAction* actAlignColumn = nullptr;
    QAction* actAlignRow = nullptr;
    QAction* actDistributeH = nullptr;
    QAction* actDistributeV = nullptr;
    QAction* actSameWidth = nullptr;
    QAction* actSameHeight = nullptr;
    QAction* actCalibrate = nullptr;
    QAction* actClose = nullptr;
    QComboBox* cbbZoom = nullptr;
    QComboBox* cbbSnap = nullptr;
    QCheckBox* chkGrid = nullptr;
    QCheckBox* chkSample = nullptr;

    QLineEdit* edtFieldFilter = nullptr;
    DesignerFieldList* tvFields = nullptr;
    DesignerRuler* rulerH = nullptr;
    DesignerRuler* rulerV = nullptr;
    QScrollArea* scrPage = nullptr;
    DesignerCanvas* canvas = nullptr;
    QTabWidget* tabs = nullptr;
    DesignerProperties* properties = nullptr;
    DesignerPagePanel* pagePanel = nullptr;
    DesignerPreview* preview = nullptr;
    QLabel* lblMsg = nullptr;
    QLabel* lblUnknown = nullptr;
    QLabel* lblPosition = nullptr;

public slots:
    // Esc and the window's close button: asks about unsaved changes first.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildActions();
    void BuildLayout();
    void UpdateTitle();
    void UpdateActions();
    void UpdateRulers();
    void UpdatePreview();
    bool WriteTo(const QString& path);

    Report::DesignerDocument* m_document;
    Report::DesignerSample m_sample;
    QString m_path;
    bool m_written = false;
    int m_fit = 1; // 0: fixed zoom, 1: fit width, 2: fit page
    bool m_shown = false;
    QTimer* m_previewTimer;
    Report::DigitBoxRow m_lastDigits;
};

// "修改当前模板": opens the template file in the designer, modally, and saves back to it. A missing file is
// reported and the clerk may start a blank template that is saved under that name; an unreadable or
// malformed file is reported and the clerk may start a blank template saved under a new name (the file
// stays as it is). An empty path (no current template) offers a new template. Returns true when a
// template file was written, so that the caller can refresh the template catalogue.
bool EditTemplateFile(const QString& path, QWidget* parent = nullptr);
