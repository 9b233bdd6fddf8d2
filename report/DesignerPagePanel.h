#pragma once

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
namespace Report {
class DesignerDocument;
}

// The page setup of the designer: title, paper size in mm (common sizes or custom, e.g. 241 × 93),
// orientation, layout mode (one receipt per page, or a grid of cells with origin, pitch, columns, rows and
// cell size), the default font, and the background scan of the blank form with its opacity. Each change
// is an undoable step.
class DesignerPagePanel : public QWidget {
    Q_OBJECT

public:
    explicit DesignerPagePanel(Report::DesignerDocument* document, QWidget* parent = nullptr);

    void Refresh();
    // Chooses the background scan (asks for the file through the prompt).
    void ChooseBackground();

    QLineEdit* edtTitle = nullptr;
    QComboBox* cbbPaper = nullptr;
    QDoubleSpinBox* spnPaperWidth = nullptr;
    QDoubleSpinBox* spnPaperHeight = nullptr;
    QComboBox* cbbOrientation = nullptr;
    QComboBox* cbbMode = nullptr;
    QGroupBox* grpGrid = nullptr;
    QDoubleSpinBox* spnOriginX = nullptr;
    QDoubleSpinBox* spnOriginY = nullptr;
    QDoubleSpinBox* spnPitchX = nullptr;
    QDoubleSpinBox* spnPitchY = nullptr;
    QSpinBox* spnColumns = nullptr;
    QSpinBox* spnRows = nullptr;
    QDoubleSpinBox* spnCellWidth = nullptr;
    QDoubleSpinBox* spnCellHeight = nullptr;
    QComboBox* cbbDefaultFont = nullptr;
    QDoubleSpinBox* spnDefaultSize = nullptr;
    QLabel* lblBackground = nullptr;
    QPushButton* btnBackground = nullptr;
    QPushButton* btnClearBackground = nullptr;
    QSlider* sldOpacity = nullptr;

    // The paper sizes offered by name (width × height in mm, portrait).
    struct Paper {
        QString caption;
        double width;
        double height;
    };
    static const QList<Paper>& Papers();

private:
    void Build();

    Report::DesignerDocument* m_document;
    bool m_refreshing = false;
};
