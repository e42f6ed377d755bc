/*
 * Declares the widget that shows one customer, either inside the main window's page or as its own
 * window, and the test hooks that expose its tabs, tables, cards, buttons and forms. The
 * constructor takes a shared WindowContext and the CustomerDetailInput; private build methods lay
 * out the header, hero, cards, tabs and footer, and refresh methods redraw them from the record,
 * associations, orders, relatives and custom fields held as members. Loading and every write run
 * as QCoro coroutines. Signals report a close request, applied associations, a replaced customer
 * and a saved customer.
 */
#pragma once

#include "client/customers/customer_detail_input.h"
#include "client/customers/customer_record.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::orders::detail {
class RowsTable;
}

namespace xianyue::ui {
class StatCard;
class ValueTabs;
}  // namespace xianyue::ui

namespace xianyue::customers {

class CustomerBalancePanel;
class CustomerDetailActivityPanel;
class CustomerDetailBackend;
class CustomerEditForm;
class CustomerProfilePanel;
class RecordingPlayer;
class DetailFormBase;

// `CustomerDetailDialog`: one customer with everything the agency knows about them. It runs in
// the page of the main window, or fills its own window (`CustomerDetailWindowView`), where every
// read and write goes to the main window over the customer relays.
class CustomerDetailDialog : public QWidget {
    Q_OBJECT

public:
    // The context is stored as a reference in context_, so the WindowContext must outlive this
    // widget.
    CustomerDetailDialog(core::WindowContext& context, CustomerDetailInput input,
                         QWidget* parent = nullptr);
    ~CustomerDetailDialog() override;

    // Both accessors return references to members, which stay valid only while the dialog exists
    // and change when those members are reassigned.
    const CustomerRecord& customer() const { return customer_; }
    const QJsonObject& shownRecord() const { return shown_; }
    bool windowMode() const;

    // --- what the user sees, for tests and the snapshot tool
    QString currentTab() const;
    void showTab(const QString& key);
    QPushButton* button(const QString& text) const;
    QString cardValue(const QString& label) const;
    // Editing is defined only by editForm_ being non-null, so whatever ends editing must reset
    // editForm_ to nullptr or this keeps reporting true.
    bool isEditing() const { return editForm_ != nullptr; }
    CustomerEditForm* editForm() const { return editForm_; }
    CustomerDetailActivityPanel* activityPanel() const { return activity_; }
    CustomerBalancePanel* balancePanel() const { return balance_; }
    CustomerProfilePanel* profilePanel() const { return profile_; }
    RecordingPlayer* player() const { return player_; }
    // QHash::value returns nullptr for an unknown name, so callers must check the result; tabPage
    // below behaves the same for an unknown key.
    orders::detail::RowsTable* table(const QString& name) const { return tables_.value(name); }
    QWidget* tabPage(const QString& key) const { return tabPages_.value(key); }

    // --- the footer and the tabs' actions
    void startEditing();
    void cancelEditing();
    void saveEdits();
    void follow();
    void createOrder();
    void openTagsForm();
    void openOwnerForm();
    void openMergeForm();
    void openRelativeForm(const QJsonObject& relative);
    void claim();

    // --- data arriving
    void loadAssociations();
    void applyAssociations(const CustomerAssociations& data);
    void replaceCustomer(const CustomerRecord& customer);
    void setRelatives(const QJsonArray& relatives);
    // A secondary window's forwarded answer ({kind, action, result}).
    void applySecondaryResult(const QJsonObject& forwarded);

    // Static, so the list of tab keys can be read without building a dialog.
    static QStringList tabKeys();

Q_SIGNALS:
    void closeRequested();
    void associationsApplied();
    void customerReplaced();
    void customerSaved(const CustomerRecord& customer);

private:
    void buildHeader(QVBoxLayout* layout);
    void buildHero(QVBoxLayout* layout);
    void buildCards(QVBoxLayout* layout);
    void buildTabs();
    void buildFooter(QVBoxLayout* layout);
    void refreshAll();
    void refreshHero();
    void refreshCards();
    void refreshBase();
    void refreshActivity();
    void refreshOrders();
    void refreshProfile();
    void refreshBenefits();
    void refreshRelatives();
    void refreshFooter();
    void onTabChanged(const QString& key);
    QPushButton* addFooterButton(const QString& text, const char* variant);
    void openForm(const QString& kind, DetailFormBase* form, const QString& title,
                  const QJsonObject& secondaryPayload);
    bool openSecondaryWindow(const QString& kind, const QString& title, const QJsonObject& payload);
    void openOrder(int row);
    void askDeleteRelative(const QJsonObject& relative);
    void askRedeemGift(const QString& recordId);
    void openCustomFieldForm(int index);
    void askDeleteCustomField(int index);
    void saveCustomFields(const QJsonArray& fields);
    void putAssociationRecordsInStore(const CustomerAssociations& data);
    QJsonArray acquisitionRecords() const;

    // The coroutines take their arguments by value, so copies live in each coroutine frame and
    // stay valid across suspensions even if the caller's objects change or go away.
    QCoro::Task<void> loadInPage(quint64 ticket, QString customerId);
    QCoro::Task<void> loadThroughRelay(QString customerId);
    // The form is held as a QPointer, which Qt sets to null if the form is destroyed while the
    // mutation is suspended, so the coroutine can check it before touching the form.
    QCoro::Task<void> runMutation(QString action, CustomerRecord customer, QString ownerId,
                                  QString sourceId, QPointer<QWidget> form);
    QCoro::Task<void> runFollowUp(QJsonObject submission, bool fromFooter);
    QCoro::Task<void> runRelativeChange(QString action, QJsonObject relative,
                                        QPointer<QWidget> form);
    QCoro::Task<void> runDeleteRelative(QJsonObject relative);
    QCoro::Task<void> runRedeem(QString recordId);
    QCoro::Task<void> runPlayback(QString recordingId);
    QCoro::Task<void> runDeleteCustomField(int index);

    // A reference member makes the class non-assignable and ties its lifetime to the context.
    core::WindowContext& context_;
    CustomerDetailInput input_;
    CustomerRecord customer_;
    QJsonObject shown_;
    QJsonObject profile_raw_;
    // std::optional lets "no associations held" be told apart from associations that arrived
    // empty.
    std::optional<CustomerAssociations> associations_;
    QString availableBalance_;
    CustomerDetailBackend* backend_;
    RecordingPlayer* player_;
    // Starts at zero and is the counterpart of the ticket argument that loadInPage receives.
    quint64 loadTicket_ = 0;
    bool fillingStore_ = false;

    QLabel* title_ = nullptr;
    QLabel* avatar_ = nullptr;
    QLabel* heroName_ = nullptr;
    QLabel* heroPhone_ = nullptr;
    QLabel* heroTags_ = nullptr;
    QHash<QString, ui::StatCard*> cards_;
    QStackedWidget* body_ = nullptr;
    QWidget* tabsHost_ = nullptr;
    ui::ValueTabs* tabs_ = nullptr;
    QStackedWidget* tabStack_ = nullptr;
    QHash<QString, QWidget*> tabPages_;
    QHash<QString, orders::detail::RowsTable*> tables_;
    QScrollArea* editScroll_ = nullptr;
    // Null whenever no edit form is open, which is exactly what isEditing reports.
    CustomerEditForm* editForm_ = nullptr;
    QWidget* baseContent_ = nullptr;
    CustomerDetailActivityPanel* activity_ = nullptr;
    CustomerBalancePanel* balance_ = nullptr;
    CustomerProfilePanel* profile_ = nullptr;
    QWidget* footer_ = nullptr;
    QHash<QString, QPushButton*> buttons_;
    QList<QJsonObject> orders_;
    QList<QJsonObject> giftsToCollect_;
    QJsonArray relatives_;
    QList<QPair<QString, QString>> customFields_;
    QString note_;
};

}  // namespace xianyue::customers
