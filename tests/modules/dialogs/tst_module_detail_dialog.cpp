// The generic detail as the user reads it: heading, summary, sections, tabs and tables, the
// order's buttons by permission, a page's own panel, and the detail inside a page.

#include "dialog_samples.h"
#include "module_dialog_host.h"

#include "client/modules/dialogs/detail_panels.h"
#include "client/modules/dialogs/module_detail_dialog.h"
#include "client/modules/dialogs/module_detail_in_page.h"
#include "client/ui/accessibility_check.h"
#include "client/ui/data_table.h"
#include "client/ui/style.h"

#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;
using namespace xianyue::modules;

namespace {

// Collects the text of every label under root that would be visible once root is shown. Using
// isVisibleTo rather than isVisible lets tests that never show the dialog still skip labels the
// dialog itself hides, such as the order's record number.
QStringList labelTexts(QWidget* root) {
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root)) {
            texts << label->text();
        }
    }
    return texts;
}

// The value of a field: it reads as itself, described by the field's label.
QLabel* valueNamed(QWidget* root, const QString& name) {
    // A field's value is found by its accessible description, not by position, so layout changes
    // don't break the lookup. Returns null when no label matches.
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->accessibleDescription() == name) {
            return label;
        }
    }
    return nullptr;
}

// Grants exactly the listed codes and nothing else, so an empty list grants nothing. The list is
// captured by value, so the check stays usable after the caller's argument is gone.
PermissionCheck holding(QStringList codes) {
    return [codes](const QString& code) { return codes.contains(code); };
}

// Factory registered for the "orders" page. Its text joins a fixed prefix with the payload's
// record id, which proves the factory received the dialog's own payload.
QWidget* createTestPanel(core::WindowContext&, const DetailPayload& payload, QWidget* parent) {
    auto* panel = new QLabel(u"订单面板 "_s + payload.recordId, parent);
    panel->setObjectName(u"testPanel"_s);
    return panel;
}

}  // namespace

class ModuleDetailDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A fresh host for each test keeps windows from one test out of the next.
    void init() { windows_ = std::make_unique<ModuleDialogHost>(); }
    void cleanup() {
        // Registering an empty factory removes the orders panel. Without this, the panel
        // registered in registeredPanelReplacesSectionsAndTabs would replace the sections of every
        // later order detail.
        registerDetailPanel(u"orders"_s, {});
        windows_.reset();
    }

    void headingAndSummaryOfAPlainRecord() {
        ModuleDetailDialog dialog(windows_->main(), dialog_samples::supplierDetail(),
                                  DialogPresentation::InWindow, holding({}));
        // Only membership is checked, so the order in which labels are laid out doesn't matter
        // here.
        const QStringList texts = labelTexts(&dialog);
        for (const QString& expected :
             {u"供"_s, u"供应商详情"_s, u"查看"_s, u"合作资质、结算方式与近期出团记录"_s,
              u"合作中"_s, u"A 级供应商"_s, u"业务编号"_s, u"GA-20240312"_s, u"供应商名称"_s,
              u"基础信息"_s}) {
            QVERIFY2(texts.contains(expected), qPrintable(expected));
        }
        // Only orders carry the order buttons.
        QVERIFY(!dialog.actionButton(u"导出订单"_s));
        QVERIFY(dialog.actionButton(u"编辑资料"_s));
        QCOMPARE(dialog.closeButton()->text(), u"关闭"_s);
    }

    void fieldValuesShowTheirTone() {
        ModuleDetailDialog dialog(windows_->main(), dialog_samples::supplierDetail(),
                                  DialogPresentation::InWindow, holding({}));
        // The amount is looked up through the field label it is described by.
        QLabel* balance = valueNamed(&dialog, u"未结金额"_s);
        QVERIFY(balance);
        QCOMPARE(balance->text(), u"￥38,600.00"_s);
        // A screen reader hears the amount, and the field it belongs to as its description.
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(balance);
        QCOMPARE(read->text(QAccessible::Name), u"￥38,600.00"_s);
        QCOMPARE(read->text(QAccessible::Description), u"未结金额"_s);
        // The danger tone shows as the tone colour's name in the value's style sheet. A field with
        // no tone, such as the contact, carries an empty style sheet.
        QVERIFY(balance->styleSheet().contains(ui::toneColor(ui::Tone::Danger).name()));
        QVERIFY(valueNamed(&dialog, u"联系人"_s)->styleSheet().isEmpty());
    }

    void tablesShowADashForMissingCells() {
        ModuleDetailDialog dialog(windows_->main(), dialog_samples::supplierDetail(),
                                  DialogPresentation::InWindow, holding({}));
        auto* table = dialog.findChild<ui::DataTable*>();
        QVERIFY(table);
        QAbstractItemModel* model = table->model();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), u"导游"_s);
        QCOMPARE(model->index(0, 2).data().toString(), u"32"_s);
        // The sample's second row has no guide, and the table shows "-" in that cell instead of
        // leaving it blank.
        QCOMPARE(model->index(1, 3).data().toString(), u"-"_s);
    }

    void orderButtonsFollowThePermission_data() {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("paymentCode");
        // Only the payment-creation code adds the payment-code button. The "may not" row holds
        // just order.view.
        QTest::newRow("may create payments") << QStringList{u"payment.order.create"_s} << true;
        QTest::newRow("may not") << QStringList{u"order.view"_s} << false;
    }
    void orderButtonsFollowThePermission() {
        QFETCH(QStringList, codes);
        QFETCH(bool, paymentCode);
        ModuleDetailDialog dialog(windows_->main(), dialog_samples::orderDetail(),
                                  DialogPresentation::InWindow, holding(codes));
        QCOMPARE(dialog.actionButton(u"线上收款码"_s) != nullptr, paymentCode);
        // These four buttons must appear in both rows, so they don't depend on the payment
        // permission.
        for (const QString& label : {u"最终结算"_s, u"导出订单"_s, u"小票打印"_s, u"新增退款"_s}) {
            QVERIFY2(dialog.actionButton(label), qPrintable(label));
        }
        // The order hides its record number.
        QVERIFY(!labelTexts(&dialog).contains(u"业务编号"_s));
        QVERIFY(labelTexts(&dialog).contains(u"陈嘉禾"_s));

        // The clicked button's label is the first argument of the first actionRequested emission.
        QSignalSpy reported(&dialog, &ModuleDetailDialog::actionRequested);
        dialog.actionButton(u"小票打印"_s)->click();
        QCOMPARE(reported.count(), 1);
        QCOMPARE(reported.first().first().toString(), u"小票打印"_s);
    }

    // The payload's primary text names no footer button: a read-only record only offers its
    // secondary actions and "关闭".
    void orderFooterHoldsSecondaryActionsAndClose() {
        ModuleDetailDialog dialog(windows_->main(), dialog_samples::orderDetail(),
                                  DialogPresentation::InWindow,
                                  holding({u"payment.order.create"_s}));
        auto* footer = dialog.findChild<QFrame*>(u"detailFooter"_s);
        QVERIFY(footer);
        QStringList buttons;
        for (const QPushButton* button : footer->findChildren<QPushButton*>()) {
            buttons.append(button->text());
        }
        // Comparing whole lists also checks the order, so any reordering or extra button in the
        // footer fails here.
        QCOMPARE(buttons, (QStringList{u"新增退款"_s, u"关闭"_s}));
        // The payload's primary text gets no button of its own.
        QVERIFY(!dialog.actionButton(u"新增收款"_s));
    }

    void registeredPanelReplacesSectionsAndTabs() {
        registerDetailPanel(u"orders"_s, &createTestPanel);
        DetailPayload payload = dialog_samples::orderDetail();
        // Copying the supplier's sections into the order gives the dialog sections it could
        // render. The absence of "基础信息" then shows the panel replaced them instead of sitting
        // beside them.
        payload.sections = dialog_samples::supplierDetail().sections;
        ModuleDetailDialog dialog(windows_->main(), payload, DialogPresentation::InWindow,
                                  holding({}));
        QVERIFY(dialog.panel());
        // The text carries the order sample's record id, ord-1001.
        QCOMPARE(qobject_cast<QLabel*>(dialog.panel())->text(), u"订单面板 ord-1001"_s);
        QVERIFY(!labelTexts(&dialog).contains(u"基础信息"_s));
    }

    void everyControlIsNamed() {
        for (const DetailPayload& payload :
             {dialog_samples::supplierDetail(), dialog_samples::orderDetail()}) {
            ModuleDetailDialog dialog(windows_->main(), payload, DialogPresentation::InPage,
                                      holding({u"payment.order.create"_s}));
            dialog.resize(900, 800);
            dialog.show();
            // The check runs only after the dialog is laid out and exposed at 900×800.
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            const QStringList unnamed = ui::accessibilityFindings(&dialog);
            // On failure, the message lists the unnamed controls.
            QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", "_s)));
        }
    }

    void inPageActionsCloseExceptTheExport_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("export") << u"导出订单"_s << true;
        QTest::newRow("refund") << u"新增退款"_s << false;
    }
    void inPageActionsCloseExceptTheExport() {
        QFETCH(QString, action);
        QFETCH(bool, staysOpen);
        QWidget page;
        page.resize(1280, 900);
        page.show();
        QStringList received;
        QPointer<ModuleDetailDialog> dialog =
            openModuleDetailInPage(windows_->main(), &page, dialog_samples::orderDetail(),
                                   [&received](QString label) { received << label; });
        // On a 1280-wide page, the container the order detail is placed in is 760 wide. The
        // marketing-activities test below expects 960 for that page key.
        QCOMPARE(dialog->parentWidget()->width(), 760);
        dialog->actionButton(action)->click();
        QCOMPARE(received, QStringList{action});
        // Export is expected to keep the dialog open, so it is checked after a short wait. Other
        // actions delete it, which turns the QPointer null for QTRY_VERIFY to see.
        if (staysOpen) {
            QTest::qWait(20);
            QVERIFY(dialog && dialog->isVisible());
        } else {
            QTRY_VERIFY(!dialog);
        }
    }

    void inPageWidthOfMarketingEvents() {
        QWidget page;
        page.resize(1280, 900);
        page.show();
        DetailPayload payload = dialog_samples::supplierDetail();
        // Only the page key changes, and that alone changes the container width.
        payload.pageKey = u"marketing-activities"_s;
        QPointer<ModuleDetailDialog> dialog =
            openModuleDetailInPage(windows_->main(), &page, payload, {});
        QCOMPARE(dialog->parentWidget()->width(), 960);
        dialog->closeButton()->click();
        // Clicking close deletes the dialog, which the QPointer observes.
        QTRY_VERIFY(!dialog);
    }

private:
    // Created in init and reset in cleanup, after the orders panel is unregistered.
    std::unique_ptr<ModuleDialogHost> windows_;
};

QTEST_MAIN(ModuleDetailDialogTest)
#include "tst_module_detail_dialog.moc"
