// The generic action form as the user meets it: its controls and texts, conditional fields,
// keyboard, checks before sending, the window-only pickers, and a submission in the page.

#include "dialog_samples.h"

#include "client/core/api/api_error.h"
#include "client/modules/dialogs/csv_file_picker.h"
#include "client/modules/dialogs/module_action_dialog.h"
#include "client/modules/dialogs/module_action_in_page.h"
#include "client/ui/accessibility_check.h"
#include "client/ui/form_builder.h"
#include "client/ui/image_input.h"
#include "client/ui/inputs.h"
#include "client/ui/name_value_editor.h"
#include "client/ui/select_inputs.h"
#include "client/ui/switch_input.h"
#include "client/ui/toast.h"

#include <QCoro/QCoroTimer>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;
using namespace xianyue::modules;
using namespace std::chrono_literals;

namespace {

// What the page's handler answers next, and what it was given.
struct ScriptedPage {
    // Defaults to a successful answer with no message.
    ActionResult next{true, QString(), {}};
    int calls = 0;
    QJsonObject lastValues;
    QString lastLabel;
};
// Shared by the tests and scriptedHandler, because the handler is a plain function with no
// capture. init resets it before each test.
ScriptedPage scripted;

// Records the call before sleeping 30 ms. The dialog stays busy during the sleep, which gives
// tests time to click again or delete the dialog mid-save.
QCoro::Task<ActionResult> scriptedHandler(ActionDialogPayload payload, QJsonObject values) {
    ++scripted.calls;
    scripted.lastValues = values;
    scripted.lastLabel = payload.actionLabel;
    co_await QCoro::sleepFor(30ms);
    co_return scripted.next;
}

// Throws only after a short wait, so the error reaches the dialog through the awaited coroutine.
// The test expects the error's message to appear as a toast.
QCoro::Task<ActionResult> failingHandler(ActionDialogPayload, QJsonObject) {
    co_await QCoro::sleepFor(1ms);
    throw core::ApiRequestError(u"订单已结清，无法继续收款"_s, 409);
}

// Returns the messages currently held by the toast stack for widget. Tests search this list for an
// expected text.
QStringList toastsOf(QWidget* widget) {
    return ui::ToastStack::of(widget)->messages();
}

// An import form with a text field keyed file and an Image field. In a window the dialog adds a
// CSV picker and an image editor; inside the page it adds neither.
ActionDialogPayload importForm() {
    ActionDialogPayload payload;
    payload.title = u"导入公海客户"_s;
    payload.pageKey = u"customer-pool"_s;
    payload.actionLabel = u"导入公海客户"_s;
    FormField file = dialog_samples::field(u"file"_s, u"导入文件"_s, FieldType::Text);
    FormField avatar = dialog_samples::field(u"avatar"_s, u"客户头像"_s, FieldType::Image);
    payload.fields = {file, avatar};
    return payload;
}

}  // namespace

class ModuleActionDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Clears the scripted answer, call count and recorded values so tests do not affect each
    // other.
    void init() { scripted = ScriptedPage(); }

    void controlsShowTheirTexts() {
        ModuleActionDialog dialog(dialog_samples::activityForm(), DialogPresentation::InWindow);
        ui::FormBuilder* form = dialog.form();
        // No placeholder is set in the payload, so select, date and time editors show their
        // generic prompts. The seats range and step, the password editor and the clear button on
        // text inputs all come from the field type and properties.
        QCOMPARE(qobject_cast<QComboBox*>(form->editor(u"category"_s))->placeholderText(),
                 u"请选择"_s);
        QCOMPARE(qobject_cast<QLineEdit*>(form->editor(u"activity_date"_s))->placeholderText(),
                 u"选择日期"_s);
        QCOMPARE(qobject_cast<QLineEdit*>(form->editor(u"start_time"_s))->placeholderText(),
                 u"选择时间"_s);
        QCOMPARE(qobject_cast<ui::TextArea*>(form->editor(u"remark"_s))->rows(), 3);
        auto* seats = qobject_cast<ui::NumberInput*>(form->editor(u"seats"_s));
        QCOMPARE(seats->minimum(), 1.0);
        QCOMPARE(seats->maximum(), 500.0);
        QCOMPARE(seats->singleStep(), 10.0);
        QVERIFY(qobject_cast<ui::PasswordInput*>(form->editor(u"check_in_code"_s)));
        QVERIFY(qobject_cast<QLineEdit*>(form->editor(u"activity_name"_s))->isClearButtonEnabled());

        // The CustomFields editor has its own placeholders and an add button with product-specific
        // text.
        auto* pairs = qobject_cast<ui::NameValueEditor*>(form->editor(u"activity_products"_s));
        QVERIFY(pairs);
        QStringList placeholders;
        for (QLineEdit* edit : pairs->findChildren<QLineEdit*>()) {
            placeholders << edit->placeholderText();
        }
        QVERIFY(placeholders.contains(u"请输入产品名称"_s));
        QVERIFY(placeholders.contains(u"请输入价格"_s));
        bool addNamed = false;
        for (QPushButton* button : pairs->findChildren<QPushButton*>()) {
            addNamed = addNamed || button->text() == u"添加产品"_s;
        }
        QVERIFY(addNamed);

        // The close button's accessible name is built from the dialog title. The primary button is
        // marked with the primary variant property.
        QCOMPARE(dialog.closeButton()->accessibleName(), u"关闭新建活动"_s);
        QCOMPARE(dialog.cancelButton()->text(), u"取消"_s);
        QCOMPARE(dialog.secondaryButton()->text(), u"稍后填写"_s);
        QCOMPARE(dialog.primaryButton()->text(), u"保存活动"_s);
        QCOMPARE(dialog.primaryButton()->property("variant").toString(), u"primary"_s);
    }

    void everyControlIsNamed_data() {
        QTest::addColumn<bool>("inWindow");
        QTest::newRow("page") << false;
        QTest::newRow("window") << true;
    }
    // Each sample form is shown in both presentations, and every control the accessibility check
    // reports as unnamed is listed in the failure message.
    void everyControlIsNamed() {
        QFETCH(bool, inWindow);
        const auto presentation =
            inWindow ? DialogPresentation::InWindow : DialogPresentation::InPage;
        for (const ActionDialogPayload& payload :
             {dialog_samples::activityForm(), dialog_samples::paymentForm(), importForm()}) {
            ModuleActionDialog dialog(payload, presentation);
            // Shown at 800x900 so every field of the largest form is laid out before the check
            // runs.
            dialog.resize(800, 900);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            const QStringList unnamed = ui::accessibilityFindings(&dialog);
            QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));
        }
    }

    void fieldShowsOnlyWhileItsConditionHolds() {
        ModuleActionDialog dialog(dialog_samples::activityForm(), DialogPresentation::InPage);
        ui::FormBuilder* form = dialog.form();
        QVERIFY(!form->isFieldVisible(u"pickup_point"_s));
        auto* bus = qobject_cast<ui::SwitchInput*>(form->editor(u"need_bus"_s));
        QVERIFY(bus);
        // Each click flips the switch, and the condition on pickup_point is checked again every
        // time.
        bus->click();
        QVERIFY(form->isFieldVisible(u"pickup_point"_s));
        bus->click();
        QVERIFY(!form->isFieldVisible(u"pickup_point"_s));
        // A hidden field still has its entry in the values.
        QVERIFY(dialog.values().contains(u"pickup_point"_s));
    }

    void valuesStartFromThePayload() {
        ModuleActionDialog dialog(dialog_samples::paymentForm(), DialogPresentation::InPage);
        // Fields take their payload value where one is set. Otherwise they take the editor's empty
        // value: an empty string for text, false for a switch, the minimum for a number, and one
        // entry for the name/value editor.
        const QJsonObject values = dialog.values();
        QCOMPARE(values.value(u"amount"_s).toDouble(), 12800.0);
        QCOMPARE(values.value(u"payment_method"_s).toString(), u"微信"_s);
        QCOMPARE(values.value(u"record_date"_s).toString(), QString());
        QCOMPARE(values.value(u"remark"_s).toString(), u"客户要求开具电子发票"_s);

        ModuleActionDialog activity(dialog_samples::activityForm(), DialogPresentation::InPage);
        const QJsonObject defaults = activity.values();
        QCOMPARE(defaults.value(u"channels"_s).toArray(), (QJsonArray{u"phone"_s, u"wechat"_s}));
        QCOMPARE(defaults.value(u"need_bus"_s), QJsonValue(false));
        QCOMPARE(defaults.value(u"seats"_s).toDouble(), 1.0);
        QCOMPARE(defaults.value(u"activity_products"_s).toArray().size(), 1);
    }

    void amountsKeepTheirCents() {
        ModuleActionDialog dialog(dialog_samples::paymentForm(), DialogPresentation::InPage);
        // The amount field has precision 2, so 12800.55 is kept exactly and not rounded.
        dialog.form()->setValue(u"amount"_s, 12800.55);
        QCOMPARE(dialog.values().value(u"amount"_s).toDouble(), 12800.55);
        // A field that steps in whole numbers is a count.
        ModuleActionDialog activity(dialog_samples::activityForm(), DialogPresentation::InPage);
        QCOMPARE(qobject_cast<ui::NumberInput*>(activity.form()->editor(u"seats"_s))->decimals(),
                 0);
    }

    void enterSubmitsOnlyFromOneLineInputs() {
        ModuleActionDialog dialog(dialog_samples::paymentForm(), DialogPresentation::InPage);
        dialog.show();
        QSignalSpy submitted(&dialog, &ModuleActionDialog::submitted);
        // Return in the textarea adds a line instead of submitting. In a one-line input it
        // submits, and the submitted values include the text just typed.
        QTest::keyClick(dialog.form()->editor(u"remark"_s), Qt::Key_Return);
        QCOMPARE(submitted.count(), 0);
        auto* ticket = qobject_cast<QLineEdit*>(dialog.form()->editor(u"ticket_no"_s));
        QTest::keyClicks(ticket, u"WX-20240518-001"_s);
        QTest::keyClick(ticket, Qt::Key_Return);
        QCOMPARE(submitted.count(), 1);
        QCOMPARE(submitted.first().first().toJsonObject().value(u"ticket_no"_s).toString(),
                 u"WX-20240518-001"_s);
    }

    void escapeClosesUnlessBusy() {
        ModuleActionDialog dialog(dialog_samples::paymentForm(), DialogPresentation::InWindow);
        dialog.show();
        QSignalSpy closing(&dialog, &ModuleActionDialog::closeRequested);
        // While busy, the primary and cancel buttons are disabled and Escape is ignored. After
        // busy ends, Escape emits closeRequested exactly once.
        dialog.setBusy(true);
        QVERIFY(!dialog.primaryButton()->isEnabled());
        QVERIFY(!dialog.cancelButton()->isEnabled());
        QTest::keyClick(dialog.form()->editor(u"ticket_no"_s), Qt::Key_Escape);
        QCOMPARE(closing.count(), 0);
        dialog.setBusy(false);
        QTest::keyClick(dialog.form()->editor(u"ticket_no"_s), Qt::Key_Escape);
        QCOMPARE(closing.count(), 1);
    }

    void requiredFieldStopsTheSubmission() {
        ModuleActionDialog dialog(dialog_samples::activityForm(), DialogPresentation::InPage);
        QSignalSpy submitted(&dialog, &ModuleActionDialog::submitted);
        // The first click fails the required check and sets the field's error without emitting
        // submitted. After a name is filled in, the same click submits.
        dialog.primaryButton()->click();
        QCOMPARE(submitted.count(), 0);
        QCOMPARE(dialog.form()->error(u"activity_name"_s), u"请输入活动名称"_s);
        dialog.form()->setValue(u"activity_name"_s, u"滇西秋季旅游说明会"_s);
        dialog.primaryButton()->click();
        QCOMPARE(submitted.count(), 1);
    }

    void pictureFieldsOnlyInTheWindow() {
        ModuleActionDialog inPage(importForm(), DialogPresentation::InPage);
        // In the page the avatar has no editor, yet its key still appears in the values and no CSV
        // picker is created.
        QVERIFY(!inPage.form()->editor(u"avatar"_s));
        QVERIFY(inPage.values().contains(u"avatar"_s));
        QVERIFY(!inPage.csvPicker());
        ModuleActionDialog inWindow(importForm(), DialogPresentation::InWindow);
        QVERIFY(qobject_cast<ui::ImageInput*>(inWindow.form()->editor(u"avatar"_s)));
        QVERIFY(inWindow.csvPicker());
    }

    void csvPickerTakesOnlyCsvFiles() {
        QTemporaryDir dir;
        const auto write = [&dir](const QString& name, const QByteArray& bytes) {
            QFile file(dir.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            return file.fileName();
        };
        QWidget window;
        window.resize(760, 640);
        // Parented to window, so it is destroyed along with the window at the end of the test.
        auto* dialog = new ModuleActionDialog(importForm(), DialogPresentation::InWindow, &window);
        dialog->resize(window.size());
        window.show();
        QSignalSpy submitted(dialog, &ModuleActionDialog::submitted);

        // Submitting with no file chosen shows a toast and sends nothing.
        dialog->primaryButton()->click();
        QCOMPARE(submitted.count(), 0);
        QVERIFY(toastsOf(dialog).contains(u"请选择要导入的 CSV 文件"_s));

        CsvFilePicker* picker = dialog->csvPicker();
        QCOMPARE(picker->chooseButton()->text(), u"选择 CSV 文件"_s);
        // A non-CSV extension is refused with wrongTypeText, and no file is left chosen.
        QCOMPARE(picker->loadFile(write(u"客户.xlsx"_s, "PK")), CsvFilePicker::wrongTypeText());
        QVERIFY(!picker->hasFile());

        const QByteArray csv = "\xEF\xBB\xBF客户姓名,联系电话\n王芳,13800000001\n";
        // An uppercase .CSV extension is accepted, so the extension check ignores case. The
        // expected content starts at the header, so the bytes in front of it are dropped when the
        // file is read.
        QCOMPARE(picker->loadFile(write(u"公海客户.CSV"_s, csv)), QString());
        QCOMPARE(picker->chosenText(), u"已选择：公海客户.CSV"_s);
        dialog->primaryButton()->click();
        QCOMPARE(submitted.count(), 1);
        const QJsonObject values = submitted.first().first().toJsonObject();
        // file holds just the file name, and file_content holds the decoded text.
        QCOMPARE(values.value(u"file"_s).toString(), u"公海客户.CSV"_s);
        QCOMPARE(values.value(u"file_content"_s).toString(),
                 u"客户姓名,联系电话\n王芳,13800000001\n"_s);
    }

    void csvTextInChineseWindowsEncodingIsRead() {
        // "王芳" in GB18030.
        QCOMPARE(decodeCsvText(QByteArray("\xCD\xF5\xB7\xBC")), u"王芳"_s);
        // Plain ASCII text comes back unchanged.
        QCOMPARE(decodeCsvText(QByteArray("a,b")), u"a,b"_s);
    }

    // A success closes the dialog and toasts either its message or, when the message is empty, a
    // default text that starts with the action label. A failure toasts its message and keeps the
    // dialog open.
    void submissionInThePage_data() {
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("success with message") << true << u"新增收款已提交，订单状态已从后端刷新"_s
                                              << u"新增收款已提交，订单状态已从后端刷新"_s << false;
        QTest::newRow("success without message")
            << true << QString() << u"新增收款已保存"_s << false;
        QTest::newRow("failure") << false << u"订单操作失败"_s << u"订单操作失败"_s << true;
    }
    void submissionInThePage() {
        QFETCH(bool, success);
        QFETCH(QString, message);
        QFETCH(QString, toast);
        QFETCH(bool, staysOpen);
        scripted.next = ActionResult{success, message, {}};
        QWidget page;
        page.resize(1200, 800);
        page.show();
        QPointer<ModuleActionDialog> dialog =
            openModuleActionDialogInPage(&page, dialog_samples::paymentForm(), &scriptedHandler);
        QVERIFY(dialog);
        // The in-page opener gives the dialog a parent 760 wide, which matches the payload's 760px
        // width.
        QCOMPARE(dialog->parentWidget()->width(), 760);

        dialog->primaryButton()->click();
        // One submission at a time: a second click while the first runs does nothing.
        QVERIFY(dialog->isBusy());
        dialog->primaryButton()->click();
        // Neither the second click nor a direct submit() starts another call while the first is
        // running, so calls stays at 1.
        dialog->submit();
        QTRY_VERIFY(toastsOf(&page).contains(toast));
        QCOMPARE(scripted.calls, 1);
        QCOMPARE(scripted.lastLabel, u"新增收款"_s);
        QCOMPARE(scripted.lastValues.value(u"amount"_s).toDouble(), 12800.0);
        if (staysOpen) {
            QVERIFY(dialog && dialog->isVisible());
            QVERIFY(!dialog->isBusy());
        } else {
            // The QPointer becomes null once the dialog is deleted after a successful answer.
            QTRY_VERIFY(!dialog);
        }
    }

    void handlerFailureShowsTheServiceMessage() {
        QWidget page;
        page.resize(1200, 800);
        page.show();
        QPointer<ModuleActionDialog> dialog =
            openModuleActionDialogInPage(&page, dialog_samples::paymentForm(), &failingHandler);
        dialog->primaryButton()->click();
        // The error's message is shown as a toast, and the dialog stays open and leaves the busy
        // state.
        QTRY_VERIFY(toastsOf(&page).contains(u"订单已结清，无法继续收款"_s));
        QVERIFY(dialog && !dialog->isBusy());
    }

    void closingThePageDialogWhileItSavesIsSafe() {
        QWidget page;
        page.resize(1200, 800);
        page.show();
        QPointer<ModuleActionDialog> dialog =
            openModuleActionDialogInPage(&page, dialog_samples::paymentForm(), &scriptedHandler);
        dialog->primaryButton()->click();
        delete dialog->parentWidget()->parentWidget();  // the overlay, with the dialog
        QVERIFY(!dialog);
        // The 80 ms wait outlasts the handler's 30 ms sleep, so the handler finishes after its
        // dialog is gone. The call count stays at 1.
        QTest::qWait(80);
        QCOMPARE(scripted.calls, 1);
    }
};

// A full GUI test main, because these tests show widgets and send key events to them.
QTEST_MAIN(ModuleActionDialogTest)
#include "tst_module_action_dialog.moc"
