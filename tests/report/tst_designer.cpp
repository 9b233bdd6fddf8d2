#include "db/DatabaseSession.h"
#include "helpers/ADOHelper.h"
#include "helpers/AppEnvironment.h"
#include "report/DefaultTemplates.h"
#include "report/DesignerCanvas.h"
#include "report/DesignerDocument.h"
#include "report/DesignerFieldList.h"
#include "report/DesignerFrm.h"
#include "report/DesignerPreview.h"
#include "report/DesignerProperties.h"
#include "report/DigitBoxesFrm.h"
#include "report/FieldReference.h"
#include "report/ReportLayout.h"
#include "report/TemplateFile.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidgetItem>
#include <QUndoStack>

#include <optional>

using namespace Report;

namespace {

// A one-row result set with text columns.
ResultSet Rows(const QStringList& columns, const QStringList& values) {
    // The builder fills this set in a fixed order: begin the row, add the texts, end the row,
    // finish. The values must come in the order of the column names, since they are matched by
    // position alone.
    ResultSet set;
    ResultSetBuilder builder(set, columns);
    builder.BeginRow();
    for (const QString& value : values) {
        // Kept in a variable so that the bytes live through the call below. The length passed is
        // in bytes and not in characters: "张三" has 2 characters but 6 bytes.
        const QByteArray utf8 = value.toUtf8();
        builder.AddText(utf8.constData(), int(utf8.size()));
    }
    builder.EndRow();
    builder.Finish();
    return set;
}

// Plays a drag from outside without a real one, which would run an event loop of its own: the two
// events are built here and sent directly. The caller keeps ownership of the mime data, which is
// needed only until sendEvent returns.
void Drop(QWidget* target, const QPointF& at, QMimeData* mime,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &enter);
    // QVERIFY returns from this helper only. If the target refuses the enter event, the failure is
    // recorded and no drop is sent, but the calling test runs on.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
}

// Counts the title and modified-mark changes a window receives after its document was destroyed.
struct TeardownWatch : QObject {
    TeardownWatch(QWidget* window, QObject* document) {
        // The window's events pass through eventFilter before the window sees them, which needs no
        // change to the window itself.
        window->installEventFilter(this);
        // Qt emits destroyed just before it deletes an object's children, so signals that children
        // of the document send while they are deleted already count as coming afterwards.
        connect(document, &QObject::destroyed, this, [this] { documentGone = true; });
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (documentGone &&
            (event->type() == QEvent::ModifiedChange || event->type() == QEvent::WindowTitleChange))
            ++eventsAfterDocument;
        // False lets the event go on to the window: the watch counts and never swallows anything.
        return false;
    }
    bool documentGone = false;
    int eventsAfterDocument = 0;
};

// Rounds to whole pixels, as the mouse does, so a position read back in millimetres can differ a
// little from the one given. Checks of unsnapped positions allow 0.2 mm for that.
QPoint Px(DesignerCanvas* canvas, double x, double y) {
    return canvas->ToPx(QPointF(x, y)).toPoint();
}

// Drags with the left button from one point of the page to another in a few mouse moves.
void Drag(DesignerCanvas* canvas, QPointF fromMm, QPointF toMm, Qt::KeyboardModifiers releaseModifiers = {}) {
    // Pressed without modifiers, because Ctrl or Alt at this point could change what the press
    // selects or starts. Only the release carries the modifiers, so Alt counts as held at the
    // moment the item is let go.
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, Px(canvas, fromMm.x(), fromMm.y()));
    for (int step = 1; step <= 4; ++step) {
        // Stops at 1/4, 2/4, 3/4 and the full way, so the last move already stands on the target
        // and the release adds no further distance.
        const QPointF at = fromMm + (toMm - fromMm) * step / 4.0;
        QTest::mouseMove(canvas, Px(canvas, at.x(), at.y()));
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, releaseModifiers, Px(canvas, toMm.x(), toMm.y()));
}

// A copy of the frames in item order, taken to compare the geometry before and after a step.
QList<QRectF> Rects(const ReportTemplate& report) {
    QList<QRectF> rects;
    for (const ReportItem& item : report.items)
        rects.append(item.rectMm);
    return rects;
}

} // namespace

class TestDesigner : public QObject {
    Q_OBJECT

private slots:
    // Made anew for each test, so that messages and queued answers do not carry over. Checks with
    // OnlyMessage rely on that.
    void init() { m_prompt = std::make_unique<ScriptedPrompt>(); }
    // Qt Test calls this after a failed test too, so the next test starts without the old prompt.
    void cleanup() { m_prompt.reset(); }

    // A field dragged from the list onto the page becomes a text item with its reference at the snapped
    // drop point; it resolves in the live preview and on the page. A picture column becomes an image item.
    void droppedFieldResolvesInPreview() {
        TfrmDesigner form;
        form.SetSample(Rows({"Id", "ReceiptNo", "StudentName", "Total"}, {"7", "SJ0007", "张三", "2700"}),
                       Rows({"id", "Payee", "Logo"}, {"2", "收款人", ""}), true);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Chosen before any position is worked out: a later change of zoom would leave points
        // already converted to pixels in the wrong place.
        form.ChooseZoom(4); // 100 %
        QVERIFY(form.tvFields->FieldItem("d", "StudentName"));
        QCOMPARE(form.tvFields->FieldItem("d", "StudentName")->text(DesignerFieldList::SampleColumn),
                 QStringLiteral("张三"));

        DesignerCanvas* canvas = form.canvas;
        std::unique_ptr<QMimeData> mime(DesignerFieldList::FieldMime("d", "StudentName", false));
        Drop(canvas, canvas->ToPx(QPointF(30.3, 40.6)), mime.get());
        const ReportTemplate& report = form.Document()->Template();
        QCOMPARE(report.items.size(), 1);
        // A copy, which stays as it is when the second drop changes the list of items.
        const ReportItem item = report.items[0];
        QCOMPARE(item.kind, ItemKind::Text);
        QCOMPARE(item.text, QStringLiteral("[d.\"StudentName\"]"));
        // Snapped to the nearest whole millimetre: 30.3 becomes 30 and 40.6 becomes 41.
        QCOMPARE(item.rectMm.topLeft(), QPointF(30, 41));
        QCOMPARE(form.Document()->Selection(), QStringList{item.name});
        QCOMPARE(ResolveText(item, form.Sample().Data(), 0), QStringLiteral("张三"));

        // The page shows the value, and so does the preview once it has caught up.
        bool onPage = false;
        // Text and frame have to match in the same step, so the value must be drawn exactly where
        // the item lies.
        for (const DrawStep& step : canvas->Steps())
            onPage = onPage || (step.text == QStringLiteral("张三") && step.rectMm == item.rectMm);
        QVERIFY(onPage);
        // The preview follows a change with a delay, so the check is repeated until it holds or
        // the time runs out.
        QTRY_VERIFY(std::any_of(form.preview->Page().steps.cbegin(), form.preview->Page().steps.cend(),
                                [](const DrawStep& step) { return step.text == QStringLiteral("张三"); }));

        // Alt drops exactly where the mouse is; a picture column becomes an image item.
        std::unique_ptr<QMimeData> logo(DesignerFieldList::FieldMime("t", "Logo", true));
        Drop(canvas, canvas->ToPx(QPointF(60.3, 10.6)), logo.get(), Qt::AltModifier);
        const ReportItem image = form.Document()->Template().items.last();
        QCOMPARE(image.kind, ItemKind::Image);
        QCOMPARE(image.imageField, QStringLiteral("[t.\"Logo\"]"));
        // The tolerance covers the rounding to pixels but not snapping: the grid points 60 and 11
        // are 0.3 and 0.4 mm away and would fail.
        QVERIFY(qAbs(image.rectMm.x() - 60.3) < 0.2 && qAbs(image.rectMm.y() - 10.6) < 0.2);
        QVERIFY(image.rectMm.x() != 60.0);
    }

    // Insert, move, resize, rubber-band select, align and nudge with mouse and keys; undo puts back the
    // exact geometry of each step.
    void mouseAndKeysEditThePage() {
        TfrmDesigner form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.ChooseZoom(4);
        DesignerCanvas* canvas = form.canvas;
        DesignerDocument* doc = form.Document();
        QUndoStack* undo = doc->UndoStack();

        form.actInsertText->trigger();
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, Px(canvas, 10.4, 10.4));
        // A plain click gives a text its default size of 30 × 6 mm, with the corner snapped from
        // 10.4 to 10.
        QCOMPARE(Rects(doc->Template()), QList<QRectF>{QRectF(10, 10, 30, 6)});
        // An insert tool is good for one item; afterwards the selecting tool is back, so the next
        // press on the page moves or selects.
        QVERIFY(form.actSelect->isChecked());
        form.actInsertRect->trigger();
        Drag(canvas, {50.2, 60.2}, {80.4, 70.6});
        // Each corner of the drag snaps by itself: 50.2 and 80.4 become 50 and 80, 60.2 and 70.6
        // become 60 and 71, which makes 30 × 11 mm.
        QCOMPARE(doc->Template().items[1].rectMm, QRectF(50, 60, 30, 11));
        QCOMPARE(undo->count(), 2);

        // A drag of several mouse moves is one step, snapped to 1 mm; Alt at the end places it freely.
        Drag(canvas, {20, 12}, {33.3, 17.8});
        // The new corner is snapped, not the mouse: 10 + 13.3 = 23.3 becomes 23 and 10 + 5.8 =
        // 15.8 becomes 16.
        QCOMPARE(doc->Template().items[0].rectMm, QRectF(23, 16, 30, 6));
        QCOMPARE(undo->count(), 3);
        Drag(canvas, {30, 18}, {31.05, 18}, Qt::AltModifier);
        QVERIFY(qAbs(doc->Template().items[0].rectMm.x() - 24.05) < 0.2);
        // The grid line at 24 is only 0.05 mm from the target and so within the tolerance above;
        // this check rules out the snapped value itself.
        QVERIFY(doc->Template().items[0].rectMm.x() != 24.0);
        undo->undo();
        QCOMPARE(doc->Template().items[0].rectMm, QRectF(23, 16, 30, 6));

        // Resizing by the bottom-right handle of the selected item; 0.5 mm grid.
        form.cbbSnap->setCurrentIndex(1);
        // Starts at the bottom-right corner of the item, 23 + 30 and 16 + 6. The item is still
        // selected from the drag before, which is what puts a handle there.
        Drag(canvas, {53, 22}, {60.3, 25.2});
        // On the 0.5 mm grid the corner goes to 60.5 and 25, so the width is 60.5 - 23 = 37.5 and
        // the height 25 - 16 = 9.
        QCOMPARE(doc->Template().items[0].rectMm, QRectF(23, 16, 37.5, 9));
        undo->undo();
        QCOMPARE(doc->Template().items[0].rectMm, QRectF(23, 16, 30, 6));
        form.cbbSnap->setCurrentIndex(0);

        // Rubber band around both, align the tops to the anchor (the first in the list).
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, Px(canvas, 5, 5));
        // The band starts on empty paper at (5, 5), left of and above both items. Starting on an
        // item would move that item instead.
        QTest::mouseMove(canvas, Px(canvas, 50, 50));
        QTest::mouseMove(canvas, Px(canvas, 100, 100));
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, Px(canvas, 100, 100));
        QCOMPARE(doc->Selection().size(), 2);
        QVERIFY(form.actAlignTop->isEnabled());
        form.actAlignTop->trigger();
        QCOMPARE(doc->Template().items[0].rectMm.top(), doc->Template().items[1].rectMm.top());

        // Arrow keys: 0.1 mm, Shift 1 mm; consecutive nudges are one step.
        const QList<QRectF> beforeNudge = Rects(doc->Template());
        const int steps = undo->count();
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_Right);
        QTest::keyClick(canvas, Qt::Key_Right);
        QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
        // Two steps of 0.1 mm to the right and one of 1 mm down.
        QCOMPARE(doc->Template().items[1].rectMm.topLeft(), beforeNudge[1].topLeft() + QPointF(0.2, 1));
        // Three key presses added a single step, so the one undo below takes them all back.
        QCOMPARE(undo->count(), steps + 1);
        undo->undo();
        QCOMPARE(Rects(doc->Template()), beforeNudge);

        // Locked items stay where they are.
        form.actLock->trigger();
        QTest::keyClick(canvas, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(Rects(doc->Template()), beforeNudge);

        // Delete, then copy and paste (Ctrl+C / Ctrl+V on the page).
        form.actLock->trigger();
        // Both items were unlocked again by the second trigger. One is chosen here so that copying
        // and pasting adds a single item.
        doc->SetSelection({doc->Template().items[1].name});
        QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(doc->Template().items.size(), 3);
        // The copy is shifted against its original, so it does not lie hidden exactly on top of
        // it.
        QCOMPARE(doc->Template().items[2].rectMm,
                 beforeNudge[1].translated(DesignerDocument::PasteOffsetMm, DesignerDocument::PasteOffsetMm));
        QTest::keyClick(canvas, Qt::Key_Delete);
        QCOMPARE(doc->Template().items.size(), 2);
    }

    // The property panel writes typed values in mm and the item properties; typing a text is one step.
    void propertyPanelEditsTheSelection() {
        TfrmDesigner form;
        ReportTemplate report;
        // The first text item of a template is named Text1, and the selection below relies on that
        // name.
        report.items = {NewItem(report, ItemKind::Text, QRectF(10, 10, 30, 6))};
        form.Open(report, QString());
        DesignerDocument* doc = form.Document();
        doc->SetSelection({"Text1"});
        DesignerProperties* panel = form.properties;
        QCOMPARE(panel->spnX->value(), 10.0);
        // 12.35 lies on neither snapping grid: a typed value is taken as it is and only the mouse
        // snaps.
        panel->spnX->setValue(12.35);
        panel->spnHeight->setValue(7.5);
        QCOMPARE(doc->Template().items[0].rectMm, QRectF(12.35, 10, 30, 7.5));
        // Two changes of the text right after each other stand for typing. They must merge into
        // one undo step, or the count below would be 7.
        panel->edtText->setPlainText(QStringLiteral("收"));
        panel->edtText->setPlainText(QStringLiteral("收款人：[d.\"Payee\"]"));
        panel->chkBold->setChecked(true);
        panel->cbbHAlign->setCurrentIndex(2);
        panel->chkFrameBottom->setChecked(true);
        const ReportItem& item = doc->Template().items[0];
        QCOMPARE(item.text, QStringLiteral("收款人：[d.\"Payee\"]"));
        QVERIFY(item.font.bold);
        QCOMPARE(item.hAlign, HAlign::Right);
        QVERIFY(item.frame.bottom && !item.frame.top);
        QCOMPARE(doc->UndoStack()->count(), 6); // x, height, text, bold, alignment, frame
        for (int i = 0; i < 6; ++i)
            doc->UndoStack()->undo();
        // Compares the whole template, so a property that one of the six undo steps failed to put
        // back would show here.
        QCOMPARE(doc->Template(), report);
        QCOMPARE(panel->spnX->value(), 10.0);
        QCOMPARE(panel->edtText->toPlainText(), QStringLiteral("文本"));
    }

    void digitBoxHelperLaysOutTheRow() {
        TfrmDesigner form;
        form.Open(ReportTemplate(), QString());
        // InsertDigitBoxes shows a modal dialog and returns only when that is closed. The timer
        // has to be set beforehand; it fires inside the dialog's own event loop and operates it
        // from there.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<TfrmDigitBoxes*>(QApplication::activeModalWidget());
            // Without the dialog nothing is filled in, and the checks on the items below fail.
            if (!dialog)
                return;
            // Chosen by the stored column prefix and not by the text shown, so the caption may
            // change without breaking the test.
            dialog->cbbColumns->setCurrentIndex(dialog->cbbColumns->findData(QStringLiteral("Actual")));
            dialog->spnCount->setValue(8);
            dialog->spnX->setValue(150);
            dialog->spnY->setValue(60);
            dialog->spnPitch->setValue(5.2);
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        form.InsertDigitBoxes();
        const QList<ReportItem>& items = form.Document()->Template().items;
        QCOMPARE(items.size(), 8);
        // The boxes run from the highest place on the left to the lowest on the right, so the
        // first item shows digit 8 and the last digit 1.
        QCOMPARE(items.first().text, QStringLiteral("[d.\"Actual8\"]"));
        QCOMPARE(items.last().text, QStringLiteral("[d.\"Actual1\"]"));
        // The eighth box starts seven pitches after the first: 150 + 7 * 5.2 = 186.4 mm.
        QCOMPARE(items.last().rectMm.topLeft(), QPointF(150 + 7 * 5.2, 60));
        QCOMPARE(form.Document()->Selection().size(), 8);
        QCOMPARE(form.Document()->UndoStack()->count(), 1);
    }

    // Closing with changes asks "模板已修改，是否保存？": Yes saves and closes, No closes without saving,
    // Cancel keeps the window open with the changes. The window then goes away with whatever steps are left,
    // and nothing reaches it while it is torn down (its title and modified mark are left alone once the
    // document has gone: the document's undo stack still signals as it clears itself).
    void unsavedChangesQuestion_data() {
        // The answer travels as an int, so the enum needs no metatype declaration; the test turns
        // it back.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("save") << int(UiPrompt::Answer::Yes) << true << true;
        QTest::newRow("discard") << int(UiPrompt::Answer::No) << true << false;
        QTest::newRow("cancel") << int(UiPrompt::Answer::Cancel) << false << false;
    }
    void unsavedChangesQuestion() {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        TestFolder folder;
        const QString path = folder.DataPath("Data/receipt.fr3");
        ReportTemplate original;
        original.page.paperMm = QSizeF(241, 93);
        // The file holds the original before the window opens, so reading it afterwards tells
        // whether the window has written to it.
        QVERIFY(SaveTemplate(original, path));
        // Held in an optional so that the window can be destroyed in the middle of the test, while
        // the watch made later is still there to count.
        std::optional<TfrmDesigner> designer(std::in_place);
        TfrmDesigner& form = *designer;
        form.Open(original, path);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.close(); // unchanged: closes without a question
        QVERIFY(!form.isVisible());
        QCOMPARE(m_prompt->Messages().size(), 0);

        form.show();
        form.Document()->Insert({NewItem(original, ItemKind::Line, QRectF(0, 46.5, 241, 0))}, "插入");
        QVERIFY(form.isWindowModified());
        // Queued before close(), which asks the question and returns only with the answer.
        m_prompt->AnswerNextChoice(UiPrompt::Answer(answer));
        form.close();
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("模板已修改，是否保存？"));
        QCOMPARE(!form.isVisible(), closed);
        const TemplateReadResult read = LoadTemplate(path);
        QVERIFY(read.ok);
        // With this line and the next the file is compared both ways: after Yes it equals the
        // changed document, otherwise it is still the original.
        QCOMPARE(read.report == form.Document()->Template(), saved);
        QCOMPARE(read.report == original, !saved);
        // After No the window is closed but the document still counts as modified. Closing
        // discards nothing in memory, so the window is destroyed below with an undo step left.
        QCOMPARE(form.Document()->IsModified(), !saved);
        // Tells the caller whether the file was saved, which a closed window alone does not: No
        // closes it too.
        QCOMPARE(form.Written(), saved);

        // Has to be in place before the window is destroyed, since its count begins with the
        // document's destroyed signal.
        TeardownWatch watch(&form, form.Document());
        designer.reset();
        // Without this the count of 0 below would also hold if the signal had never arrived.
        QVERIFY(watch.documentGone);
        QCOMPARE(watch.eventsAfterDocument, 0);
    }

    // A new template is saved through the file dialog; the extension is put right for the catalogue, and an
    // existing file is replaced only when the clerk agrees.
    void saveAsNamesTheFile() {
        TestFolder folder;
        TfrmDesigner form;
        form.Open(ReportTemplate(), QString());
        form.Document()->Insert({NewItem(ReportTemplate(), ItemKind::Text, QRectF(1, 1, 10, 5))}, "插入");
        // The template has no path yet, so Save has to ask for a file name just as SaveAs does.
        m_prompt->AnswerNextFile(folder.DataPath("Data/收据.FR3"));
        QVERIFY(form.Save());
        // Only the extension changes to lower case; folder and base name stay as they were given.
        QCOMPARE(form.Path(), folder.DataPath("Data/收据.fr3"));
        QVERIFY(LoadTemplate(form.Path()).ok);
        QVERIFY(form.windowTitle().contains(QStringLiteral("收据.fr3")));
        QVERIFY(!form.Document()->IsModified());

        TfrmDesigner other;
        other.Open(ReportTemplate(), QString());
        // The same file as above, which exists by now, so the question about replacing it comes up
        // and gets a no.
        m_prompt->AnswerNextFile(folder.DataPath("Data/收据.fr3"));
        m_prompt->AnswerNextQuestion(false);
        QVERIFY(!other.SaveAs());
        QVERIFY(m_prompt->Messages().last().text.contains(QStringLiteral("已存在")));
        // The second window holds an empty template. Had it been written, the text item of the
        // first one would be gone from the file.
        QCOMPARE(LoadTemplate(form.Path()).report, form.Document()->Template());
    }

    // "修改当前模板" on a file that is missing or malformed says so and offers a blank template; declined,
    // nothing is opened or written.
    void editTemplateFileReportsBadFiles() {
        TestFolder folder;
        const QString missing = folder.DataPath("Data/Template/缺失.fr3");
        // No answer was queued, and the prompt then declines the question.
        QVERIFY(!EditTemplateFile(missing, nullptr));
        QVERIFY(m_prompt->OnlyMessage().contains(QStringLiteral("缺失.fr3")));
        QVERIFY(m_prompt->OnlyMessage().contains(QStringLiteral("是否新建")));
        QVERIFY(!QFile::exists(missing));

        // OnlyMessage expects a single message, so the one about the missing file has to go first.
        m_prompt->Clear();
        const QString broken = folder.DataPath("Data/坏.fr3");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Cut off in the middle of a tag, so the XML cannot be parsed.
        file.write("<report version=\"1\"><page");
        // Closed before the file is used, so that the bytes are on disk and not in a buffer.
        file.close();
        QVERIFY(!EditTemplateFile(broken, nullptr));
        QVERIFY(m_prompt->OnlyMessage().contains(QStringLiteral("原文件保持不变")));
        // The digest shows that the file is the same byte for byte, which a look at its size or a
        // second failed load would not.
        QCOMPARE(FileDigest(broken),
                 QCryptographicHash::hash("<report version=\"1\"><page", QCryptographicHash::Sha256));
    }

    // Accepted, a missing file becomes a new template saved under that name; the sample comes from the
    // database (a made-up receipt while none is stored).
    void editTemplateFileStartsANewTemplate() {
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        const QString path = db.DataPath("Data/Template/新.fr3");
        // The folder is created first, because saving the template needs a place to write to.
        QDir().mkpath(db.DataPath("Data/Template"));
        m_prompt->AnswerNextQuestion(true);
        bool sawDesigner = false;
        QString shownPath;
        // Starts with the value that is not expected, so the check fails if the timer never gets
        // to see the window.
        bool stored = true;
        QStringList samples;
        // EditTemplateFile stays in its modal window until that closes, so this runs inside the
        // call. That is also why the captured references to local variables stay valid.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TfrmDesigner*>(QApplication::activeModalWidget());
            if (!form)
                return;
            sawDesigner = true;
            shownPath = form->Path();
            stored = form->Sample().stored;
            // The boxes are numbered from the right: 1 is 分, 2 角, 3 元, 4 十, 5 百, 6 千, 7 万. For
            // 2700.00 box 6 holds the 2, box 4 a 0 and box 7 the ￥ sign.
            for (const auto& [dataset, column] : {std::pair{"d", "Total6"}, std::pair{"d", "Total4"},
                                                  std::pair{"d", "Total7"}, std::pair{"t", "Payee"}}) {
                QTreeWidgetItem* field = form->tvFields->FieldItem(dataset, column);
                // A missing field leaves a mark in the list, so the comparison fails and shows
                // which one it was instead of crashing on a null pointer.
                samples << (field ? field->text(DesignerFieldList::SampleColumn) : QStringLiteral("<none>"));
            }
            form->PlaceFieldNearSelection("d", "StudentName", false);
            // Saved before closing, so closing has nothing to ask; an unsaved change would bring
            // up the question.
            form->Save();
            form->close();
        });
        QVERIFY(EditTemplateFile(path, nullptr));
        QCOMPARE(shownPath, path);
        QVERIFY(!stored);
        // The made-up receipt is derived like a saved one: 2700 has 2 in the 千 box, ￥ left of it.
        QCOMPARE(samples, (QStringList{"2", "0", "￥", "收款人"}));
        QVERIFY(sawDesigner);
        const TemplateReadResult read = LoadTemplate(path);
        QVERIFY(read.ok);
        QCOMPARE(read.report.items.size(), 1);
        QCOMPARE(read.report.items[0].text, QStringLiteral("[d.\"StudentName\"]"));
    }

    // The sample is the newest receipt that is not in the recycle bin (IsDeleted null or 0); with every
    // receipt in the bin, the made-up receipt.
    void sampleIsTheNewestLiveReceipt() {
        TestDatabase db;
        QVERIFY2(db.IsValid(), qPrintable(db.Error()));
        const struct {
            const char* name;
            QVariant deleted;
        } receipts[] = {{"李四", QVariant()}, {"王五", 0}, {"赵六", 1}};
        for (const auto& receipt : receipts)
            QVERIFY(ExecSQL("insert into tb_ReceiptMain (ReceiptNO, StudentName, Total, IsDeleted) "
                            "values (?, ?, ?, ?)",
                            {QStringLiteral("N") + QString::fromUtf8(receipt.name),
                             QString::fromUtf8(receipt.name), 100, receipt.deleted}));
        TfrmDesigner form;
        form.LoadSampleFromDatabase();
        QVERIFY(form.Sample().stored);
        QCOMPARE(form.Sample().d.RecordCount(), 1);
        QCOMPARE(form.Sample().d.AsString("StudentName"), QStringLiteral("王五"));
        QCOMPARE(form.tvFields->FieldItem("d", "StudentName")->text(DesignerFieldList::SampleColumn),
                 QStringLiteral("王五"));
        QCOMPARE(form.Sample().t.AsString("Item1"), QStringLiteral("保教费"));
        // The copy mark is offered and shown as on a reprint, also for a receipt not printed yet.
        QTreeWidgetItem* mark = form.tvFields->FieldItem("d", "CopyMark");
        QVERIFY(mark);
        QCOMPARE(mark->text(DesignerFieldList::CaptionColumn), QStringLiteral("副本标记"));
        QCOMPARE(mark->text(DesignerFieldList::SampleColumn), QStringLiteral("副本（第2次打印）"));
        QVERIFY(ExecSQL("update tb_ReceiptMain set PrintCount = 6"));
        form.LoadSampleFromDatabase();
        QCOMPARE(form.tvFields->FieldItem("d", "CopyMark")->text(DesignerFieldList::SampleColumn),
                 QStringLiteral("副本（第7次打印）"));
        QCOMPARE(form.tvFields->FieldItem("d", "VoidReason")->text(DesignerFieldList::CaptionColumn),
                 QStringLiteral("作废原因"));

        QVERIFY(ExecSQL("update tb_ReceiptMain set IsDeleted = 1"));
        DesignerSample sample;
        LoadDesignerSample(sample);
        QVERIFY(!sample.stored);
        QCOMPARE(sample.d.AsString("StudentName"), QStringLiteral("张小明"));
        QCOMPARE(sample.d.AsString("CopyMark"), QStringLiteral("副本（第2次打印）"));
        QCOMPARE(m_prompt->Messages().size(), 0);
    }

    // Each field shows its Chinese caption beside its name, derived ones included; the search box finds a
    // field by its caption too.
    void fieldListShowsCaptions() {
        TfrmDesigner form;
        DesignerSample sample;
        // Makes the example receipt with just the columns named here, among them one digit box and
        // one character of the amount in words.
        MakeExampleReceipt(sample.d, {"Id", "StudentName", "Total", "Item1_7", "TotalBig3", "ChargeBegin"});
        form.SetSample(std::move(sample.d), Rows({"id", "Payee"}, {"2", "收款人"}), true);
        // A derived column has the caption of its base column and the name of its place: Item1_7
        // is 保教费 in box 7, the 万 box, and TotalBig3 is the 元 of 应收大写.
        const QList<QPair<QString, QString>> expected = {{"StudentName", "姓名"},
                                                         {"Total", "应收"},
                                                         {"Item1_7", "保教费·万"},
                                                         {"TotalBig3", "应收大写·元"},
                                                         {"ChargeBegin", "收费开始日期"}};
        for (const auto& [column, caption] : expected) {
            QTreeWidgetItem* item = form.tvFields->FieldItem("d", column);
            QVERIFY2(item, qPrintable(column));
            QCOMPARE(item->text(DesignerFieldList::NameColumn), column);
            QCOMPARE(item->text(DesignerFieldList::CaptionColumn), caption);
        }
        QCOMPARE(form.tvFields->FieldItem("t", "Payee")->text(DesignerFieldList::CaptionColumn),
                 QStringLiteral("收款人（文字）"));

        // Chinese arrives from the input method as one committed string.
        form.edtFieldFilter->setFocus();
        QInputMethodEvent typed;
        typed.setCommitString(QStringLiteral("应收"));
        QApplication::sendEvent(form.edtFieldFilter, &typed);
        QCOMPARE(form.edtFieldFilter->text(), QStringLiteral("应收"));
        // 应收 is the whole caption of Total and the beginning of that of TotalBig3, while
        // StudentName is captioned 姓名. None of the column names contains the search text, so the
        // match must come from the captions.
        QVERIFY(!form.tvFields->FieldItem("d", "Total")->isHidden());
        QVERIFY(!form.tvFields->FieldItem("d", "TotalBig3")->isHidden());
        QVERIFY(form.tvFields->FieldItem("d", "StudentName")->isHidden());
    }

    // The title of "01 标准收据 A4" and its double rule are one group: a click on the rule selects all
    // three, a drag of the title moves all three, and one undo puts all three back.
    void groupMovesAsOne() {
        TfrmDesigner form;
        const ReportTemplate report = DefaultTemplates().at(0).report;
        form.Open(report, QString());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.ChooseZoom(4);
        DesignerCanvas* canvas = form.canvas;
        DesignerDocument* doc = form.Document();
        QStringList heading;
        for (const ReportItem& item : report.items) {
            if (!item.group.isEmpty())
                heading << item.name;
        }
        // The names were collected from every item that has a group, so a second group in this
        // template would change the number and the test.
        QCOMPARE(heading.size(), 3);
        // The document was opened from this report, so its index finds the same item in the local
        // copy. The copy keeps the old geometry, to which the moved items are compared.
        const ReportItem& title = report.items[doc->IndexOf(heading[0])];
        QCOMPARE(title.text, QStringLiteral("[t.\"Title\"]"));
        const ReportItem& rule = report.items[doc->IndexOf(heading[2])];

        // The rule is a thin target, so the click goes to the middle of its length and exactly to
        // its top edge.
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                          Px(canvas, rule.rectMm.center().x(), rule.rectMm.top()));
        // The clicked item comes first in the selection, and the property panel shows it further
        // down. The rest of the group is compared as a set, since its order does not matter here.
        QCOMPARE(doc->Selection().first(), rule.name);
        QCOMPARE(QSet<QString>(doc->Selection().cbegin(), doc->Selection().cend()),
                 QSet<QString>(heading.cbegin(), heading.cend()));
        QVERIFY(form.actUngroup->isEnabled());
        // The selection is already one whole group, so there is nothing left to join.
        QVERIFY(!form.actGroup->isEnabled());

        const int steps = doc->UndoStack()->count();
        const QPointF grip(title.rectMm.left() + 5, title.rectMm.top() + 3);
        Drag(canvas, grip, grip + QPointF(12, 30));
        for (const QString& name : heading) {
            const ReportItem& before = report.items[doc->IndexOf(name)];
            QCOMPARE(doc->Template().items[doc->IndexOf(name)].rectMm, before.rectMm.translated(12, 30));
        }
        QCOMPARE(doc->UndoStack()->count(), steps + 1);
        doc->UndoStack()->undo();
        QCOMPARE(doc->Template(), report);

        // X typed into the property panel places the item shown and takes the rest of the group along.
        QCOMPARE(form.properties->spnX->value(), rule.rectMm.x());
        // The rule clicked at the start is still the item shown. The others move by the same 5 mm
        // and keep their distance; they are not set to the typed X.
        form.properties->spnX->setValue(rule.rectMm.x() + 5);
        for (const QString& name : heading) {
            const ReportItem& before = report.items[doc->IndexOf(name)];
            QCOMPARE(doc->Template().items[doc->IndexOf(name)].rectMm, before.rectMm.translated(5, 0));
        }
        // Puts the title back under the grip point, which was worked out from the original place
        // and is clicked next.
        doc->UndoStack()->undo();

        // Ctrl+click takes the whole group out of the selection again.
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, Px(canvas, grip.x(), grip.y()));
        QVERIFY(doc->Selection().isEmpty());
    }

    // "组合" joins the selected items, "取消组合" parts them; both are single undo steps.
    void groupAndUngroupCommands() {
        TfrmDesigner form;
        ReportTemplate report;
        report.items = {NewItem(report, ItemKind::Text, QRectF(10, 10, 30, 6))};
        report.items << NewItem(report, ItemKind::Line, QRectF(10, 17, 30, 0));
        report.items << NewItem(report, ItemKind::Text, QRectF(60, 10, 30, 6));
        form.Open(report, QString());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.ChooseZoom(4);
        DesignerCanvas* canvas = form.canvas;
        DesignerDocument* doc = form.Document();

        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, Px(canvas, 20, 12));
        // A single item cannot form a group.
        QVERIFY(!form.actGroup->isEnabled());
        // Hits the line at 17 mm, just below the text that ends at 16 mm. Ctrl adds it to the
        // selection instead of replacing it.
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, Px(canvas, 20, 17));
        QCOMPARE(doc->Selection(), (QStringList{"Text1", "Line1"}));
        QVERIFY(form.actGroup->isEnabled());
        QTest::keyClick(canvas, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(!doc->Template().items[0].group.isEmpty());
        QCOMPARE(doc->Template().items[1].group, doc->Template().items[0].group);
        QVERIFY(doc->Template().items[2].group.isEmpty());

        // Goes to the third item first to drop the old selection. Otherwise the next click would
        // not show that one member brings the other along.
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, Px(canvas, 70, 12));
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, Px(canvas, 25, 17));
        QCOMPARE(doc->Selection(), (QStringList{"Line1", "Text1"}));
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
        // The nudge moves both members by 1 mm, although only the line was clicked.
        QCOMPARE(doc->Template().items[0].rectMm, QRectF(11, 10, 30, 6));
        QCOMPARE(doc->Template().items[1].rectMm, QRectF(11, 17, 30, 0));

        form.actUngroup->trigger();
        QVERIFY(doc->Template().items[0].group.isEmpty() && doc->Template().items[1].group.isEmpty());
        // The same two clicks as before the ungrouping, which now have to select the line alone.
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, Px(canvas, 70, 12));
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, Px(canvas, 25, 17));
        QCOMPARE(doc->Selection(), QStringList{"Line1"});
        doc->UndoStack()->undo(); // the ungrouping
        QCOMPARE(doc->Template().items[1].group, doc->Template().items[0].group);
        QVERIFY(!doc->Template().items[0].group.isEmpty());
        doc->UndoStack()->undo(); // the nudge
        doc->UndoStack()->undo(); // the grouping
        // With the three steps undone the group name is gone as well, since the whole template is
        // compared.
        QCOMPARE(doc->Template(), report);
    }

    // The toolbar buttons stay where they are when the step to undo or redo changes (the tooltip names it):
    // a click where "关闭" was before an edit still closes.
    void toolbarButtonsKeepTheirPlaces() {
        TfrmDesigner form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.ChooseZoom(4);
        // Collects the places of the buttons on both toolbars. They are compared as one list, so a
        // button that moved, grew or disappeared makes it differ.
        auto geometries = [&] {
            QApplication::processEvents(); // the toolbars lay out their buttons again
            QList<QRect> rects;
            for (QToolBar* bar : {form.tbFile, form.tbArrange}) {
                for (QAction* action : bar->actions()) {
                    // An action that has no widget on its bar is left out.
                    if (QWidget* widget = bar->widgetForAction(action))
                        rects << widget->geometry();
                }
            }
            return rects;
        };
        const QList<QRect> before = geometries();
        QWidget* close = form.tbFile->widgetForAction(form.actClose);
        // Noted before any edit, as the place where a clerk remembers the button to be.
        const QPoint closeAt = close->geometry().center();

        form.actInsertText->trigger();
        QTest::mouseClick(form.canvas, Qt::LeftButton, Qt::NoModifier, Px(form.canvas, 10, 10));
        Drag(form.canvas, {20, 12}, {60.3, 40.6});
        QVERIFY(form.actUndo->toolTip().contains(QStringLiteral("移动")));
        QCOMPARE(geometries(), before);
        form.actUndo->trigger();
        QVERIFY(form.actRedo->toolTip().contains(QStringLiteral("移动")));
        // With the move undone, the insertion is the next step to undo and the move the next to
        // redo. The tooltips change their text while the buttons have to keep their size.
        QVERIFY(form.actUndo->toolTip().contains(QStringLiteral("插入")));
        QCOMPARE(geometries(), before);

        // Closing asks about the changes; Cancel keeps the window open, so the question is proof
        // that the click reached 关闭.
        m_prompt->AnswerNextChoice(UiPrompt::Answer::Cancel);
        // Clicks whatever widget lies at the old place by now, so a button that had shifted there
        // would get the click instead. mapFrom turns the toolbar position into one inside that
        // widget.
        QTest::mouseClick(form.tbFile->childAt(closeAt), Qt::LeftButton, Qt::NoModifier,
                          form.tbFile->childAt(closeAt)->mapFrom(form.tbFile, closeAt));
        QCOMPARE(m_prompt->OnlyMessage(), QStringLiteral("模板已修改，是否保存？"));
        QVERIFY(form.isVisible());
    }

    // The message line says what to do while an item waits to be placed, and stops saying it once the item
    // is placed or placing is cancelled.
    void hintFollowsPlacing() {
        TfrmDesigner form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.ChooseZoom(4);
        form.actInsertRect->trigger();
        QVERIFY2(form.lblMsg->text().contains(QStringLiteral("单击放置")), qPrintable(form.lblMsg->text()));
        QTest::mouseClick(form.canvas, Qt::LeftButton, Qt::NoModifier, Px(form.canvas, 10, 10));
        QCOMPARE(form.Document()->Template().items.size(), 1);
        QVERIFY2(form.lblMsg->text().contains(QStringLiteral("已放置“Rect1”")),
                 qPrintable(form.lblMsg->text()));
        // The hint has to be replaced and not just added to, or it would ask for a click that no
        // longer places anything.
        QVERIFY(!form.lblMsg->text().contains(QStringLiteral("单击放置")));

        form.actInsertText->trigger();
        QVERIFY(form.lblMsg->text().contains(QStringLiteral("单击放置")));
        // Escape on the page gives up the waiting item and goes back to the selecting tool.
        QTest::keyClick(form.canvas, Qt::Key_Escape);
        QVERIFY(form.actSelect->isChecked());
        QVERIFY2(form.lblMsg->text().contains(QStringLiteral("已取消")), qPrintable(form.lblMsg->text()));

        // A field placed from the list says so as well.
        form.PlaceFieldNearSelection("d", "StudentName", false);
        QVERIFY2(form.lblMsg->text().contains(QStringLiteral("已放置")), qPrintable(form.lblMsg->text()));
    }

    // Writes the screenshot of the designer (docs/designer.png) when DESIGNER_SCREENSHOT names the file;
    // DESIGNER_TEMPLATE may name the template to show, DESIGNER_BACKGROUND the scan behind it.
    void screenshot() {
        const QString target = qEnvironmentVariable("DESIGNER_SCREENSHOT");
        // The test is reported as skipped and not as failed, so an ordinary run passes without the
        // variable.
        if (target.isEmpty())
            QSKIP("DESIGNER_SCREENSHOT not set");
        TestFolder folder;
        ReportTemplate report;
        const QString templatePath = qEnvironmentVariable("DESIGNER_TEMPLATE");
        if (!templatePath.isEmpty()) {
            const TemplateReadResult read = LoadTemplate(templatePath);
            QVERIFY2(read.ok, qPrintable(read.error));
            report = read.report;
        } else {
            report = OverlayExample();
        }
        QString background = qEnvironmentVariable("DESIGNER_BACKGROUND");
        if (background.isEmpty()) {
            background = folder.DataPath("form-scan.png");
            // The report refers to its background by path, so the drawn form has to be written to
            // a file first. The test folder holds it while the window is in use.
            QVERIFY(BlankFormScan(report.page.DesignSizeMm()).save(background));
        }
        report.background = {background, 0.45};
        TfrmDesigner form;
        form.resize(1500, 860);
        // The path gives the window a file name to show; nothing is saved to it in this test.
        form.Open(report, folder.DataPath("Data/Template/连续纸241x93.fr3"));
        DesignerSample sample;
        // DESIGNER_DATA may name a program folder whose newest stored receipt is the sample.
        const QString dataFolder = qEnvironmentVariable("DESIGNER_DATA");
        if (!dataFolder.isEmpty()) {
            // The folder is set first, so that the settings and then the receipt are read from
            // there.
            AppEnvironment::SetProgramFolder(dataFolder);
            DatabaseSession::LoadSettings();
            LoadDesignerSample(sample);
        } else {
            MakeExampleReceipt(sample.d, ExampleColumns());
            // Ten columns and ten values, matched by position; a column added to the first list
            // needs its value at the same place in the second.
            sample.t = Rows({"id", "Title", "Payee", "Accountant", "Creator", "Item1", "Item2", "Item4",
                             "Item6", "Item8"},
                            {"2", "晓舟幼儿园专用收据", "收款人", "会计", "制单人", "保教费", "伙食费",
                             "校车接送费", "资料费", "保险费"});
        }
        form.SetSample(std::move(sample.d), std::move(sample.t), true);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.ChooseZoom(0);
        QStringList names;
        for (const ReportItem& item : form.Document()->Template().items) {
            // The digit boxes of the first item, as a clerk would pick them to move them together.
            if (item.name.startsWith(QStringLiteral("Digit")) || item.text.contains(QStringLiteral("Item1_")))
                names.append(item.name);
        }
        form.Document()->SetSelection(names);
        form.tabs->setCurrentIndex(0);
        // Gives the delayed preview and the layout time to catch up before the window is grabbed.
        QTest::qWait(300);
        QVERIFY(form.grab().save(target));
        const QString previewTarget = qEnvironmentVariable("DESIGNER_PREVIEW_SCREENSHOT");
        if (!previewTarget.isEmpty()) {
            form.tabs->setCurrentIndex(2);
            form.chkSample->setChecked(false);
            QTest::qWait(300);
            QVERIFY(form.grab().save(previewTarget));
        }
    }

private:
    // The receipt columns the example template refers to have to be listed here, or its fields
    // find no value in the made-up receipt. Actual1 to Actual8 serve the eight digit boxes.
    static QStringList ExampleColumns() {
        QStringList columns = {"Id",      "ReceiptNo", "ReceiptDate", "StudentName", "Grade",    "Term",
                               "Paytype", "Payee",     "Accountant",  "Creator",     "ActualBig"};
        for (int n = 1; n <= 8; ++n)
            columns << QStringLiteral("Item%1").arg(n);
        for (int k = 1; k <= 8; ++k)
            columns << QStringLiteral("Actual%1").arg(k);
        return columns;
    }

    // A template for a pre-printed 241 × 93 mm form: values only, placed in the form's boxes.
    static ReportTemplate OverlayExample() {
        ReportTemplate report;
        report.title = QStringLiteral("连续纸 241×93 套打");
        report.page.paperMm = QSizeF(241, 93);
        report.defaultFont = FontSpec{QStringLiteral("AR PL UMing CN"), 10.5};
        // Places one text item and appends it to the report. NewItem is given the report as it
        // stands at that moment, with the items placed before.
        auto text = [&](const QString& content, const QRectF& rect, HAlign align = HAlign::Left) {
            ReportItem item = NewItem(report, ItemKind::Text, rect);
            item.text = content;
            item.hAlign = align;
            // Alignment to the right doubles as the sign for an amount here, which is then shown
            // with two decimals, such as 650.00.
            if (align == HAlign::Right) {
                item.format = ValueFormat::Number;
                item.formatPattern = QStringLiteral("0.00");
            }
            item.vAlign = VAlign::Center;
            report.items.append(item);
        };
        text(QStringLiteral("[d.\"ReceiptNo\"]"), QRectF(190, 12, 40, 6));
        text(QStringLiteral("[d.\"ReceiptDate\"]"), QRectF(40, 20, 45, 6));
        text(QStringLiteral("[d.\"StudentName\"]"), QRectF(40, 27, 35, 6));
        text(QStringLiteral("[d.\"Grade\"]"), QRectF(100, 27, 30, 6));
        text(QStringLiteral("[d.\"Term\"]"), QRectF(160, 27, 30, 6));
        for (int n = 0; n < 4; ++n) {
            // The items are not consecutive, so they are looked up by row: rows 0 to 3 show items
            // 1, 2, 4 and 6, at 37, 44, 51 and 58 mm from the top.
            const int item = QList<int>{1, 2, 4, 6}[n];
            text(QStringLiteral("[d.\"Item%1\"]").arg(item), QRectF(60, 37 + n * 7, 30, 6), HAlign::Right);
        }
        text(QStringLiteral("[d.\"ActualBig\"]"), QRectF(45, 68, 90, 6));
        // Eight boxes of 5 mm at a pitch of 5.5 mm leave gaps of 0.5 mm. The first starts at 150
        // mm and the last at 150 + 7 * 5.5 = 188.5 mm, which fits the box lines of the drawn form.
        DigitBoxRow digits;
        digits.prefix = QStringLiteral("Actual");
        digits.count = 8;
        digits.originMm = QPointF(150, 68);
        digits.boxMm = QSizeF(5, 6);
        digits.pitchMm = 5.5;
        report.items += MakeDigitBoxes(report, digits);
        text(QStringLiteral("[d.\"Payee\"]"), QRectF(40, 80, 25, 6));
        text(QStringLiteral("[d.\"Accountant\"]"), QRectF(110, 80, 25, 6));
        ReportItem qr = NewItem(report, ItemKind::Barcode, QRectF(205, 40, 22, 22));
        qr.symbology = QStringLiteral("qr");
        qr.barcodeData = QStringLiteral("[d.\"ReceiptNo\"]");
        report.items.append(qr);
        return report;
    }

    // A stand-in for the scan of a blank form: printed rules and captions in red, on slightly grey paper.
    static QImage BlankFormScan(const QSizeF& sizeMm) {
        const double dpi = 150;
        // 25.4 mm make an inch, so at 150 dpi a sheet of 241 × 93 mm becomes 1423 × 549 pixels.
        QImage image(qRound(sizeMm.width() / 25.4 * dpi), qRound(sizeMm.height() / 25.4 * dpi),
                     QImage::Format_RGB32);
        image.fill(QColor(246, 244, 238));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // From here on the painter works in millimetres: the pen is 0.3 mm wide, and the pixel
        // sizes of the font are millimetres too.
        p.scale(dpi / 25.4, dpi / 25.4);
        const QColor ink(200, 60, 60);
        p.setPen(QPen(ink, 0.3));
        QFont font(QStringLiteral("AR PL UMing CN"));
        font.setPixelSize(4);
        p.setFont(font);
        p.drawText(QRectF(80, 4, 80, 8), Qt::AlignCenter, QStringLiteral("收    据"));
        p.drawLine(QPointF(95, 12), QPointF(145, 12));
        font.setPixelSize(3);
        p.setFont(font);
        p.drawText(QPointF(175, 16), QStringLiteral("No."));
        p.drawRect(QRectF(10, 19, 221, 68));
        // One caption for each of the eight rows; the loop below reads them by row number, so the
        // two have to agree.
        const QStringList captions = {QStringLiteral("日期"),
                                      QStringLiteral("姓名"),
                                      QStringLiteral("项目"),
                                      QStringLiteral(""),
                                      QStringLiteral(""),
                                      QStringLiteral(""),
                                      QStringLiteral("人民币（大写）"),
                                      QStringLiteral("收款人")};
        for (int row = 0; row < 8; ++row) {
            // Eight rows of 8.5 mm fill the 68 mm of the frame exactly, from 19 to 87 mm. Row 0
            // needs no rule, as the top edge of the frame is already there.
            const double y = 19 + row * 8.5;
            if (row > 0)
                p.drawLine(QPointF(10, y), QPointF(231, y));
            // Drawing at a point takes it as the baseline of the text, so the caption stands above
            // this height and within its row.
            p.drawText(QPointF(13, y + 5.5), captions[row]);
        }
        // Eight boxes need nine lines, hence the <=. They run from 149.5 to 193.5 mm in steps of
        // 5.5, each half a millimetre left of where a digit box of the template starts.
        for (int box = 0; box <= 8; ++box)
            p.drawLine(QPointF(149.5 + box * 5.5, 78.5), QPointF(149.5 + box * 5.5, 70.0 - 2));
        // The places from left to right, highest first, in the same order as the digit boxes from
        // Actual8 to Actual1.
        const QStringList places = {"十万", "万", "千", "百", "十", "元", "角", "分"};
        font.setPixelSize(2);
        p.setFont(font);
        for (int box = 0; box < 8; ++box)
            p.drawText(QRectF(149.5 + box * 5.5, 65, 5.5, 3), Qt::AlignCenter, places[box]);
        // The painter lets go of the image before it is handed back; an image should not be copied
        // or destroyed while a painter is still active on it.
        p.end();
        return image;
    }

    std::unique_ptr<ScriptedPrompt> m_prompt;
};

// Starts a QApplication and not just a core application, which the windows, the clipboard and the
// modal dialogs of these tests need.
QTEST_MAIN(TestDesigner)
#include "tst_designer.moc"
