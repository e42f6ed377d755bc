#pragma once

#include "client/tours/base_cost_draft.h"
#include "client/tours/base_cost_record.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace xianyue::core {
class ApiRequestError;
class WindowContext;
}  // namespace xianyue::core

namespace xianyue::tours {
class BaseCostGateway;
}

namespace xianyue::tours::views {

class BaseCostItemEditor;

// The base-cost sheets of one product: the current sheet (a draft in the editor, or a confirmed
// sheet with its allocations, versions and re-allocation) and the history of sheets. It reaches
// the service directly, or with useBridge through the main window.
class ProductBaseCostWorkspace : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString productId READ productId WRITE setProductId)
    Q_PROPERTY(QString productName READ productName WRITE setProductName)
    Q_PROPERTY(bool useBridge READ useBridge WRITE setUseBridge)
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded)
    Q_PROPERTY(bool canManage READ canManage WRITE setCanManage)
    Q_PROPERTY(bool canReallocate READ canReallocate WRITE setCanReallocate)
    Q_PROPERTY(bool canVoid READ canVoid WRITE setCanVoid)

public:
    explicit ProductBaseCostWorkspace(core::WindowContext& context, QWidget* parent = nullptr);
    ~ProductBaseCostWorkspace() override;

    QString productId() const { return m_productId; }
    void setProductId(const QString& id);
    QString productName() const { return m_productName; }
    void setProductName(const QString& name);
    bool useBridge() const { return m_useBridge; }
    void setUseBridge(bool on);
    bool embedded() const { return m_embedded; }
    void setEmbedded(bool on);
    bool canManage() const { return m_canManage; }
    void setCanManage(bool on);
    bool canReallocate() const { return m_canReallocate; }
    void setCanReallocate(bool on);
    bool canVoid() const { return m_canVoid; }
    void setCanVoid(bool on);

    // Replaces the way to the service (a scripted one in tests).
    void setGateway(std::unique_ptr<BaseCostGateway> gateway);

    // Loads the sheet list and opens a sheet by the opening rule.
    QCoro::Task<void> open();

    // The flows behind the buttons, awaitable for tests; each reports its own failures.
    QCoro::Task<bool> saveDraft(bool silent = false);
    QCoro::Task<bool> previewAllocation();
    QCoro::Task<void> confirmAllocation();
    QCoro::Task<void> announceImpact();
    QCoro::Task<void> previewReallocation();
    QCoro::Task<void> confirmReallocation();
    QCoro::Task<void> voidSheet();
    QCoro::Task<void> loadSheet(QString poolId);
    void startNewDraft();

    // What the workspace shows, for tests and pictures.
    BaseCostItemEditor* editor() const { return m_editor; }
    const std::optional<BaseCostSheet>& sheet() const { return m_sheet; }
    const std::optional<AllocationPreview>& preview() const { return m_preview; }
    const std::optional<ReallocationPreview>& reallocation() const { return m_reallocation; }
    QString statusLineText() const;
    QString totalText() const;
    bool showsMismatchBanner() const;
    QStringList bannerTitles() const;
    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* button(const QString& text) const;
    const AllocationPage& allocations() const { return m_allocations; }
    // True once the first open has listed the sheets and shown one (or a new draft).
    bool isOpened() const { return m_opened; }

Q_SIGNALS:
    // "关闭" was pressed.
    void closeRequested();
    // A flow finished (tests wait for it).
    void settled();

private:
    struct Pager {
        int page = 1;
        int size = 10;
    };

    void buildHeader(QVBoxLayout* outer);
    QWidget* buildCurrentTab();
    QWidget* buildHistoryTab();
    void refreshView();
    void refreshEditor();
    void refreshSummary();
    void rebuildSections();
    QWidget* buildBanners(QWidget* parent);
    QWidget* buildOverview(QWidget* parent);
    QWidget* buildPreviewSection(QWidget* parent);
    QWidget* buildAllocationSection(QWidget* parent);
    QWidget* buildRunsSection(QWidget* parent);
    QWidget* buildReallocationSection(QWidget* parent);
    void rebuildHistory();

    void onEditorChanged();
    void clearPreviews();
    void showSheet(const BaseCostSheet& sheet, QList<BaseCostItem> allItems);
    bool isSaved() const;
    bool isReadyToConfirm() const;
    void report(const core::ApiRequestError& error, const QString& fallback);
    void warn(const QString& text);
    void openSettlement(const AllocationRow& row);

    QCoro::Task<QJsonValue> call(QString action, QJsonObject payload);
    QCoro::Task<void> reloadList();
    QCoro::Task<void> reloadListReporting();
    QCoro::Task<void> loadAllocations();
    QCoro::Task<void> loadPreviewPage();
    // Loads the settlement impact into m_impact; false when it could not be read. (It answers a
    // flag, not the impact: GCC 12 moved a member handed to co_return, emptying its reason.)
    QCoro::Task<bool> loadImpact(bool silent);
    QCoro::Task<void> reloadAfterConfirm();
    QCoro::Task<bool> runPreviewSteps();
    QCoro::Task<void> loadSheetAndAnnounce(QString poolId);
    QCoro::Task<QList<BaseCostItem>> readAllItems(BaseCostSheet sheet);

    core::WindowContext& m_context;
    std::unique_ptr<BaseCostGateway> m_gateway;
    bool m_customGateway = false;

    QString m_productId;
    QString m_productName;
    bool m_useBridge = false;
    bool m_embedded = false;
    bool m_canManage = true;
    bool m_canReallocate = true;
    bool m_canVoid = true;

    std::optional<BaseCostSheet> m_sheet;
    std::optional<AllocationPreview> m_preview;
    std::optional<ReallocationPreview> m_reallocation;
    std::optional<SettlementImpact> m_impact;
    AllocationPage m_allocations;
    SheetListPage m_list;
    Pager m_listPager;
    Pager m_itemPager;
    Pager m_allocationPager;
    Pager m_previewPager;
    bool m_busy = false;
    bool m_opened = false;

    QLabel* m_subtitle = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_sheetTitle = nullptr;
    QLabel* m_sheetTag = nullptr;
    QPushButton* m_newDraft = nullptr;
    QPushButton* m_impactButton = nullptr;
    QPushButton* m_reallocationButton = nullptr;
    QPushButton* m_voidButton = nullptr;
    QWidget* m_bannerHost = nullptr;
    QWidget* m_editorCard = nullptr;
    BaseCostItemEditor* m_editor = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_orders = nullptr;
    QLabel* m_statusLine = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_previewButton = nullptr;
    QPushButton* m_confirm = nullptr;
    QVBoxLayout* m_sections = nullptr;
    QWidget* m_sectionsHost = nullptr;
    QWidget* m_historyHost = nullptr;
    QVBoxLayout* m_historyLayout = nullptr;
};

}  // namespace xianyue::tours::views
