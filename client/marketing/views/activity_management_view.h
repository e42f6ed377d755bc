#pragma once

#include "client/marketing/activity_saving.h"
#include "client/modules/dialogs/action_dialog_payload.h"
#include "client/ui/drawer.h"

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
class MarketingActivityDetailPanel;

// The page "会销活动" (/marketing/activities): every event, filtered and paged on the client,
// created and edited in the action window (answered here) or the page form, deleted, and opened
// in the detail window or drawer.
class MarketingActivityManagementView : public QWidget {
    Q_OBJECT

public:
    explicit MarketingActivityManagementView(core::WindowContext& context,
                                             QWidget* parent = nullptr);
    ~MarketingActivityManagementView() override;

    ui::ListPageFrame* frame() const { return m_frame; }
    QPushButton* createButton() const { return m_create; }
    const QList<QJsonObject>& activities() const { return m_activities; }
    // The rows the filters let through, in list order.
    const QList<QJsonObject>& filteredRows() const { return m_filtered; }
    const QList<QJsonObject>& products() const { return m_products; }
    // The label of the detail window opened last (empty: none, or a drawer).
    QString detailWindowLabel() const { return m_detailLabel; }
    ui::Drawer* detailDrawer() const { return m_drawer; }

    void setKeyword(const QString& keyword);
    void setStatusFilter(const QString& status);
    // What the row buttons do, on the row of the current page.
    void runRowAction(const QString& key, int row);
    void openCreate();
    void openEdit(const QJsonObject& activity);
    void reload();
    // The form inside the page (when no window can be made).
    QCoro::Task<void> openPageForm(QJsonObject activity);

    static QString loadFailedText() { return QStringLiteral("加载会销活动失败"); }

Q_SIGNALS:
    void rowsShown();
    void detailShown();

private:
    void buildHeader();
    void buildFilters();
    void buildTable();
    void applyFilters();
    void onLoadRequested(int page, int pageSize, quint64 ticket);
    void showPage(int page, int pageSize);
    QCoro::Task<void> load();
    bool userMay(const QString& code) const;
    QCoro::Task<void> openDetail(QJsonObject row);
    void openDrawer(const QJsonObject& detail);
    QCoro::Task<void> savePageForm(activity::ActivityFields fields,
                                   QList<activity::ActivityProduct> products, QString id,
                                   QList<activity::ActivityProduct> saved,
                                   QPointer<ui::InWindowDialog> shell);
    QCoro::Task<void> deleteActivity(QJsonObject row);
    QCoro::Task<modules::ActionResult> answerWindow(modules::ActionDialogPayload payload,
                                                    QJsonObject values);
    void forwardOrderReload();

    core::WindowContext& m_context;
    MarketingStore& m_store;
    ui::ListPageFrame* m_frame = nullptr;
    ui::LoadingOverlay* m_mask = nullptr;
    QPushButton* m_create = nullptr;
    QPointer<modules::ModuleActionSubmissions> m_submissions;
    QPointer<ui::Drawer> m_drawer;
    QPointer<QWidget> m_drawerPanel;  // the drawer's detail panel

    QList<QJsonObject> m_activities;
    QList<QJsonObject> m_products;
    QList<QJsonObject> m_filtered;
    QList<QJsonObject> m_pageRows;
    QString m_keyword;
    QString m_status = QStringLiteral("all");
    QString m_detailLabel;
    QString m_detailId;
    quint64 m_loads = 0;
    bool m_loaded = false;
};

void registerActivityManagementView();

}  // namespace xianyue::marketing
