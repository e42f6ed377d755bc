#pragma once

#include "client/marketing/coupon_list_query.h"
#include "client/marketing/coupon_operations.h"
#include "client/modules/dialogs/action_dialog_payload.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class QPushButton;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::modules {
class ModuleActionSubmissions;
}
namespace xianyue::ui {
class InWindowDialog;
class ListPageFrame;
class LoadingOverlay;
}  // namespace xianyue::ui

namespace xianyue::marketing {

class MarketingStore;

// The page "礼品优惠券" (/customer-coupons): coupon batches, issued coupons, gifts, packages and
// the issue and usage records, with their forms, distribution, revocation and redemption. In the
// main window it also answers the submissions of its own windows.
class CouponManagementView : public QWidget {
    Q_OBJECT

public:
    explicit CouponManagementView(core::WindowContext& context, QWidget* parent = nullptr);
    ~CouponManagementView() override;

    ui::ListPageFrame* frame() const { return m_frame; }
    const CouponListState& state() const { return m_state; }
    const QList<QJsonObject>& rows() const { return m_rows; }
    const QJsonObject& summary() const { return m_summary; }
    // Customer labels by id, as far as they are known for the rows shown.
    const QHash<QString, QString>& customerLabels() const { return m_customerLabels; }
    QPushButton* subTabButton(const QString& value) const;
    QPushButton* headerButton(const QString& label) const;
    bool isAnsweringWindows() const;

    // Runs a row action by key on the row on screen (what a click in the 操作 column does).
    void runRowAction(const QString& key, int row);
    // The list again from page 1 (after every successful write).
    void reloadWithReset();

    static QString loadFailedText() { return QStringLiteral("加载礼品优惠券数据失败"); }

Q_SIGNALS:
    // A page of rows is on screen (after its customer labels, when it has customers).
    void rowsShown();
    void labelsShown();

private:
    void buildHeader();
    void buildFilters();
    void buildSubTabs();
    void buildTable();
    void chooseTab(const QString& tab);
    void chooseSubTab(const QString& value);
    void readFilters();
    void showState();
    void onLoadRequested(int page, int pageSize, quint64 ticket);
    QCoro::Task<void> load(quint64 ticket);
    void showRows();
    QCoro::Task<void> lookUpCustomers(quint64 sequence, QStringList ids);
    bool userMay(const QString& code) const;

    void openCreate();
    void openEdit(const QJsonObject& row);
    void openBatchForm(const QJsonObject& row);
    void openDistribution(const QJsonObject& row);
    void openPackageIssue(const QJsonObject& row);
    QCoro::Task<void> togglePackage(QJsonObject row);
    QCoro::Task<void> deleteRow(QJsonObject row);
    QCoro::Task<void> revoke(QJsonObject row);
    QCoro::Task<void> redeem(QJsonObject row);
    QCoro::Task<void> openDetail(QJsonObject row);
    QCoro::Task<void> exportPage();
    QCoro::Task<void> submitDistribution(Distribution distribution,
                                         QPointer<ui::InWindowDialog> shell);
    QCoro::Task<void> submitPackageIssue(QString id, QStringList customerIds, QString remark,
                                         QString key, QPointer<ui::InWindowDialog> shell);
    QString customerText(const QJsonObject& row) const;
    QCoro::Task<modules::ActionResult> answerWindow(modules::ActionDialogPayload payload,
                                                    QJsonObject values);

    core::WindowContext& m_context;
    MarketingStore& m_store;
    ui::ListPageFrame* m_frame = nullptr;
    ui::LoadingOverlay* m_mask = nullptr;
    QWidget* m_subTabs = nullptr;
    QHash<QString, QPushButton*> m_subTabButtons;
    QHash<QString, QPushButton*> m_headerButtons;
    QPointer<modules::ModuleActionSubmissions> m_submissions;

    CouponListState m_state;
    QList<QJsonObject> m_rows;
    QJsonObject m_summary;
    QHash<QString, QString> m_customerLabels;
    quint64 m_loads = 0;
    quint64 m_labelLookups = 0;
};

void registerCouponManagementView();

}  // namespace xianyue::marketing
