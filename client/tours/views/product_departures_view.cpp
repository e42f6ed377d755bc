/*
 * Shows the departures of one product as a paged table and lets a permitted user create new ones.
 * reload builds a query from m_page and m_pageSize. It fetches from the DepartureStore in the main
 * window and through listProductDepartures elsewhere, then hands the page to show, which fills the
 * model, the summary and the pager. A sequence number lets only the latest reload write to the
 * view. openCreate opens the shared departure record dialog with a ProductListActions that can
 * only save; a successful save returns to page 1 and reloads.
 */
#include "client/tours/views/product_departures_view.h"

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/window/window_context.h"
#include "client/tours/departure_actions.h"
#include "client/tours/views/departure_record_dialog.h"
#include "client/tours/views/form_parts.h"
#include "client/ui/data_table.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/pagination.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {
namespace {

// The creation of a departure through the product-list relay, shaped as the record dialog's
// actions so the same form serves; everything else is not offered there.
class ProductListActions final : public DepartureActions {
public:
    // Holds the context by pointer and the product id by value; the id is used only when the save
    // goes through the product-list path outside the main window.
    ProductListActions(core::WindowContext& context, QString productId)
        : m_context(&context), m_productId(std::move(productId)) {}

    // In the main window the save goes to the store's own departure actions; anywhere else it is
    // sent with m_productId through createProductDeparture. The task is returned as it is, not
    // awaited here.
    QCoro::Task<DepartureRecord> saveDeparture(DepartureRecord departure) override {
        if (m_context->isMainWindow())
            return storeDepartureActions(*m_context)->saveDeparture(std::move(departure));
        return createProductDeparture(*m_context, m_productId, std::move(departure));
    }
    // Every roster, finance, accounting and capacity action fails with the same request error, so
    // the dialog reports it like any other failed request.
    QCoro::Task<DepartureRecord> saveTourist(QString, RosterTourist, bool) override {
        return refuse();
    }
    QCoro::Task<DepartureRecord> removeTourist(QString, QString) override { return refuse(); }
    QCoro::Task<RosterExport> exportRoster(QString) override { return refuseExport(); }
    QCoro::Task<QJsonObject> loadFinance(QString) override { return refuseFinance(); }
    QCoro::Task<DepartureRecord> markAccounted(QString) override { return refuse(); }
    QCoro::Task<std::pair<DepartureRecord, int>> confirmCapacity(QString, QStringList,
                                                                 QString) override {
        return refuseCapacity();
    }
    QCoro::Task<DepartureRecord> rejectCapacity(QString, QString) override { return refuse(); }

private:
    // The co_return after the throw makes each of these a coroutine, so the exception is held in
    // the task and raised where the task is awaited rather than at the call.
    static QCoro::Task<DepartureRecord> refuse() {
        throw core::ApiRequestError(u"团期操作失败"_s, 0);
        co_return {};
    }
    static QCoro::Task<RosterExport> refuseExport() {
        throw core::ApiRequestError(u"团期操作失败"_s, 0);
        co_return {};
    }
    static QCoro::Task<QJsonObject> refuseFinance() {
        throw core::ApiRequestError(u"团期操作失败"_s, 0);
        co_return {};
    }
    static QCoro::Task<std::pair<DepartureRecord, int>> refuseCapacity() {
        throw core::ApiRequestError(u"团期操作失败"_s, 0);
        co_return {};
    }

    core::WindowContext* m_context;
    QString m_productId;
};

}  // namespace

ProductDeparturesView::ProductDeparturesView(core::WindowContext& context,
                                             DepartureProductOption product,
                                             QList<DepartureProductOption> productOptions,
                                             QList<EmployeeOption> employeeOptions, bool canCreate,
                                             QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_product(std::move(product)),
      m_productOptions(std::move(productOptions)),
      m_employeeOptions(std::move(employeeOptions)),
      m_canCreate(canCreate),
      m_summary(new QLabel(this)),
      m_table(new ui::DataTable(this)),
      m_model(new ui::TableRowsModel(this)),
      m_pager(new ui::DesktopPagination(this)) {
    setObjectName(u"productDepartures"_s);
    // Puts the current product at the front of the options when it is missing, so the create
    // dialog can always preselect it: with options A and B and product C the list becomes C, A, B.
    if (std::none_of(
            m_productOptions.begin(), m_productOptions.end(),
            [this](const DepartureProductOption& o) { return o.value == m_product.value; }))
        m_productOptions.prepend(m_product);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(m_product.label + u"的团期"_s, this);
    title->setObjectName(u"pageTitle"_s);
    m_summary->setObjectName(u"pageDescription"_s);
    titles->addWidget(title);
    titles->addWidget(m_summary);
    head->addLayout(titles, 1);
    auto* refresh = makeButton(this, u"刷新"_s);
    head->addWidget(refresh, 0, Qt::AlignTop);
    // The lambda discards the task reload returns; the load carries on by itself and settles the
    // table's loading state when it finishes.
    connect(refresh, &QPushButton::clicked, this, [this] { reload(); });
    if (m_canCreate) {
        auto* create = makeButton(this, u"创建团期"_s, u"primary"_s);
        head->addWidget(create, 0, Qt::AlignTop);
        connect(create, &QPushButton::clicked, this, &ProductDeparturesView::openCreate);
    }
    layout->addLayout(head);
    m_model->setColumns({{u"code"_s, u"团号"_s, Qt::AlignLeft, 150},
                         {u"dates"_s, u"出发 / 返程日期"_s, Qt::AlignLeft, 220},
                         {u"city"_s, u"出发城市"_s, Qt::AlignLeft, 108},
                         {u"seats"_s, u"名额"_s, Qt::AlignRight, 100},
                         {u"status"_s, u"状态"_s, Qt::AlignLeft, 96},
                         {u"leader"_s, u"旅游管家"_s, Qt::AlignLeft, 120}});
    m_table->setModel(m_model);
    ui::applyColumnLayout(*m_table, m_model->columns());
    m_table->setEmptyText(u"当前线路暂无团期"_s);
    m_table->setAccessibleName(u"线路团期"_s);
    layout->addWidget(m_table, 1);
    m_pager->setPageSizes({5, 10, 20, 50});
    // The total stays zero until the first reload supplies the real count.
    m_pager->setState(m_page, m_pageSize, 0);
    layout->addWidget(m_pager);
    connect(m_pager, &ui::DesktopPagination::pageChosen, this, [this](int page) {
        m_page = page;
        reload();
    });
    // A new page size restarts at page 1, since the old page number may lie beyond the last page
    // at the new size.
    connect(m_pager, &ui::DesktopPagination::pageSizeChosen, this, [this](int size) {
        m_page = 1;
        m_pageSize = size;
        reload();
    });
    m_summary->setText(u"共 0 个团期，按出发日期维护名额和状态。"_s);
}

QString ProductDeparturesView::summaryText() const {
    return m_summary->text();
}

// Rebuilds every row from the given page; the seats cell shows confirmed over capacity, e.g. "12 /
// 40". total counts all pages, not departures.size(), and drives both the summary and the pager.
void ProductDeparturesView::show(const QList<DepartureRecord>& departures, qint64 total) {
    QList<ui::TableRow> rows;
    for (const DepartureRecord& d : departures) {
        rows.append(
            {d.id,
             {{orDash(d.tourCode), {}, {}, true},
              {orDash(d.departureDate) + u" 至 "_s + orDash(d.returnDate)},
              {orDash(d.departureCity)},
              {QString::number(d.confirmedCount) + u" / "_s + QString::number(d.maxCapacity)},
              {departureStatusLabel(d.status), {}, departureStatusTone(d.status)},
              {orDash(d.leaderName)}}});
    }
    m_model->setRows(rows);
    m_summary->setText(u"共 %1 个团期，按出发日期维护名额和状态。"_s.arg(total));
    m_pager->setState(m_page, m_pageSize, total);
}

// Each call takes a new sequence number. After the await, the result is used only if the view
// still exists and no later reload has started, so an older, slower response cannot overwrite a
// newer page; errors from such a stale call are dropped as well.
QCoro::Task<void> ProductDeparturesView::reload() {
    QPointer<ProductDeparturesView> self(this);
    const quint64 sequence = ++m_sequence;
    m_table->setLoading(true);
    try {
        if (m_context.isMainWindow()) {
            DepartureQuery query;
            query.append({u"product_id"_s, m_product.value});
            query.append({u"page"_s, QString::number(m_page)});
            query.append({u"per_page"_s, QString::number(m_pageSize)});
            const DeparturePage page = co_await m_context.store<DepartureStore>().listPage(query);
            if (!self || sequence != m_sequence)
                co_return;
            show(page.items, page.total);
        } else {
            const ProductDepartureList list =
                co_await listProductDepartures(m_context, m_product.value, m_page, m_pageSize);
            if (!self || sequence != m_sequence)
                co_return;
            show(list.departures, list.total);
        }
    } catch (const core::ApiRequestError& error) {
        if (!self || sequence != m_sequence)
            co_return;
        // An empty error message falls back to a generic load-failure text.
        ui::toastError(this, error.message().isEmpty() ? u"加载线路团期失败"_s : error.message());
    }
    // Reached only by the call that showed its page or its error; a stale call returns earlier and
    // leaves the loading state to the newer one.
    m_table->setLoading(false);
}

// Prefills a new departure dated today in Shanghai time with the product's id, name, departure
// city and price.
void ProductDeparturesView::openCreate() {
    DepartureDialogInput input;
    input.mode = DepartureDialogMode::Create;
    input.departure = newDeparture(core::todayInShanghai());
    input.departure.productId = m_product.value;
    input.departure.productName = m_product.label;
    input.departure.departureCity = m_product.departureCity;
    input.departure.adultPrice = m_product.price;
    // The return date counts from at least one day, so a product with 0 days is treated as a
    // one-day trip.
    input.departure.returnDate =
        returnDateFor(input.departure.departureDate, std::max(1, m_product.days));
    input.productOptions = m_productOptions;
    input.employeeOptions = m_employeeOptions;
    // The actions object is on the heap because the form keeps a reference to it past this call;
    // it is deleted when the form is destroyed.
    auto* actions = new ProductListActions(m_context, m_product.value);
    auto* form = new TourDepartureRecordDialog(m_context, input, *actions);
    auto* dialog = ui::InWindowDialog::openWith(this, u"创建团期"_s, form, 960);
    connect(form, &QObject::destroyed, [actions] { delete actions; });
    connect(form, &TourDepartureRecordDialog::closeRequested, dialog, &ui::InWindowDialog::reject);
    // After a save the dialog is accepted and the table reloads from page 1, where a newly created
    // departure can be seen.
    connect(form, &TourDepartureRecordDialog::saved, this, [this, dialog] {
        dialog->accept();
        m_page = 1;
        reload();
    });
}

}  // namespace xianyue::tours::views
