#pragma once

#include "client/modules/dialogs/action_dialog_payload.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>

class QPushButton;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::modules {
class ModuleActionSubmissions;
}
namespace xianyue::ui {
class ListPageFrame;
class LoadingOverlay;
}  // namespace xianyue::ui

namespace xianyue::goods {

class GoodsCategoryFilter;
class GoodsGateway;
class GoodsStore;

// The goods centre frame of the four goods pages (`pageKey`): toolbar, loading, reload events
// of the goods windows and, on 商品管理, the goods list with its actions and categories. The
// document pages of stock-in, inventory and stocktakes say that they open in a later version.
class GoodsCenterView : public QWidget {
    Q_OBJECT

public:
    GoodsCenterView(core::WindowContext& context, QString pageKey, QWidget* parent = nullptr);
    ~GoodsCenterView() override;

    const QString& pageKey() const { return m_pageKey; }
    ui::ListPageFrame* frame() const { return m_frame; }
    GoodsCategoryFilter* categoryFilter() const { return m_categoryFilter; }
    QPushButton* headerButton(const QString& label) const;
    GoodsStore& store() const { return m_store; }
    bool isAnsweringWindows() const;

    // What a click in the 操作 column does.
    void runRowAction(const QString& key, int row);
    void reloadList();
    void reloadCategories();
    // "新增分类": the action window inside the host, else the prompt in the page.
    void openCreateCategory();
    void openCategoryManagement();

    // The answer to a "新增商品分类" submission (window or prompt).
    QCoro::Task<modules::ActionResult> createCategoryNamed(QString name,
                                                           std::optional<qint64> sort);

Q_SIGNALS:
    void rowsShown();
    void categoriesShown();

private:
    void buildGoodsPage();
    void buildPendingPage();
    void readFilters();
    void onLoadRequested(int page, int pageSize, quint64 ticket);
    QCoro::Task<void> load(int page, int pageSize, quint64 ticket);
    QCoro::Task<void> loadLookups();
    QCoro::Task<void> loadCategoriesOnly();
    QCoro::Task<void> setStatus(QJsonObject goods, bool putOnSale);
    void promptCategory();
    QCoro::Task<void> createFromPrompt(QString name);
    QCoro::Task<modules::ActionResult> answerWindow(modules::ActionDialogPayload payload,
                                                    QJsonObject values);
    void showRows();
    void openMode(const QString& mode, const QString& id);
    bool userMay(const QString& code) const;

    core::WindowContext& m_context;
    QString m_pageKey;
    GoodsStore& m_store;
    std::unique_ptr<GoodsGateway> m_gateway;
    ui::ListPageFrame* m_frame = nullptr;
    ui::LoadingOverlay* m_mask = nullptr;
    GoodsCategoryFilter* m_categoryFilter = nullptr;
    QHash<QString, QPushButton*> m_headerButtons;
    QPointer<modules::ModuleActionSubmissions> m_submissions;
    QString m_keyword;
    QString m_status;
    QString m_categoryId;
    quint64 m_loads = 0;
};

void registerGoodsCenterView();

}  // namespace xianyue::goods
