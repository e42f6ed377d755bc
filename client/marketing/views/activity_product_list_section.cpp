/*
 * Shows each route of an event as a card with its name, event price and sort order and, when
 * departures may be viewed, a paged table of that route's departures read from the departure
 * store. setProducts rebuilds all cards from scratch. Each card holds a DepartureList whose
 * PagedListController asks for pages, and load answers each request with its ticket so that a late
 * answer can be refused. After a page is shown the card emits departuresShown with the route's id,
 * and the card's count label follows the controller's total.
 */
#include "client/marketing/views/activity_product_list_section.h"

#include "client/core/api/api_error.h"
#include "client/core/window/window_context.h"
#include "client/marketing/activity_records.h"
#include "client/tours/departure_record.h"
#include "client/tours/departure_store.h"
#include "client/ui/data_table.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/pagination.h"
#include "client/ui/table_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::marketing {

namespace {

// One route's departures: a page of the departure store at a time.
class DepartureList : public QWidget {
public:
    // The table and the empty/failure label share one stacked widget, so only one of them shows at
    // a time; the pager sits below and is hidden whenever there is nothing to page.
    DepartureList(core::WindowContext& context, QString productId, QWidget* parent)
        : QWidget(parent), m_context(context), m_productId(std::move(productId)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_stack = new QStackedWidget(this);
        m_table = new ui::DataTable(m_stack);
        m_table->setAccessibleName(u"线路团期"_s);
        m_model = new ui::TableRowsModel(m_table);
        m_model->setColumns({{u"code"_s, u"团号"_s, Qt::AlignLeft, 120},
                             {u"start"_s, u"出发日期"_s, Qt::AlignLeft, 110},
                             {u"back"_s, u"返程日期"_s, Qt::AlignLeft, 110},
                             {u"city"_s, u"出发城市"_s, Qt::AlignLeft, 100},
                             {u"seats"_s, u"名额"_s, Qt::AlignRight, 90},
                             {u"status"_s, u"状态"_s, Qt::AlignLeft, 90},
                             {u"leader"_s, u"旅游管家"_s, Qt::AlignLeft, 100}});
        m_table->setModel(m_model);
        ui::applyColumnLayout(*m_table, m_model->columns());
        m_empty = new QLabel(m_stack);
        m_empty->setAlignment(Qt::AlignCenter);
        m_stack->addWidget(m_table);
        m_stack->addWidget(m_empty);
        layout->addWidget(m_stack);
        // Pages hold 10, 20 or 50 rows and start at 10.
        m_controller = new ui::PagedListController(this);
        m_controller->setPageSizes({10, 20, 50});
        m_controller->setInitialPageSize(10);
        m_pager = new ui::DesktopPagination(this);
        m_pager->bind(m_controller);
        layout->addWidget(m_pager);
        connect(m_controller, &ui::PagedListController::loadRequested, this,
                [this](int page, int size, quint64 ticket) { load(page, size, ticket); });
        // restart comes after the connection, so a load it requests reaches load.
        m_controller->restart();
    }

    // Called after a page has been put into the table; not called when the request fails or its
    // answer is refused.
    std::function<void()> shown;

private:
    QCoro::Task<void> load(int page, int size, quint64 ticket) {
        // The widget can be destroyed while the request is awaited, for example when setProducts
        // replaces the cards, so self is checked before any member is touched.
        const QPointer<DepartureList> self(this);
        tours::DeparturePage result;
        QString failure;
        try {
            tours::DepartureQuery query{{u"product_id"_s, m_productId},
                                        {u"page"_s, QString::number(page)},
                                        {u"per_page"_s, QString::number(size)}};
            auto awaited =
                co_await m_context.store<tours::DepartureStore>().listPage(std::move(query));
            result = std::move(awaited);
        } catch (const core::ApiRequestError&) {
            failure = u"加载线路团期失败"_s;
        }
        if (!self)
            co_return;
        if (!failure.isEmpty()) {
            // The ticket is still finished, with a total of 0, and the failure text takes the
            // table's place along with the pager.
            m_controller->finishLoad(ticket, 0);
            m_empty->setText(failure);
            m_stack->setCurrentWidget(m_empty);
            m_pager->hide();
            co_return;
        }
        // When finishLoad refuses this ticket, the answer is dropped and the table is left as it
        // was.
        if (!m_controller->finishLoad(ticket, result.total))
            co_return;
        QList<ui::TableRow> rows;
        for (const tours::DepartureRecord& departure : std::as_const(result.items)) {
            ui::TableRow row;
            row.id = departure.id;
            // An empty code, city or leader shows as "-", dates keep their first ten characters,
            // and seats read confirmed/capacity, e.g. 12 confirmed of 30 gives "12/30".
            row.cells = {{departure.tourCode.isEmpty() ? u"-"_s : departure.tourCode},
                         {departure.departureDate.left(10)},
                         {departure.returnDate.left(10)},
                         {departure.departureCity.isEmpty() ? u"-"_s : departure.departureCity},
                         {u"%1/%2"_s.arg(departure.confirmedCount).arg(departure.maxCapacity)},
                         {tours::departureStatusLabel(departure.status)},
                         {departure.leaderName.isEmpty() ? u"-"_s : departure.leaderName}};
            row.selectable = false;
            rows.append(row);
        }
        m_model->setRows(rows);
        // Set again here because an earlier failure may have left its message in the label.
        m_empty->setText(u"当前线路暂无团期"_s);
        m_stack->setCurrentWidget(rows.isEmpty() ? static_cast<QWidget*>(m_empty) : m_table);
        // The height is 40 plus 44 per row, capped at ten rows: 3 rows give 172, and a page of 20
        // is held at 480.
        m_table->setFixedHeight(int(40 + 44 * std::min<qsizetype>(rows.size(), 10)));
        m_pager->setVisible(!rows.isEmpty());
        if (shown)
            shown();
    }

    core::WindowContext& m_context;
    QString m_productId;
    QStackedWidget* m_stack = nullptr;
    ui::DataTable* m_table = nullptr;
    ui::TableRowsModel* m_model = nullptr;
    QLabel* m_empty = nullptr;
    ui::PagedListController* m_controller = nullptr;
    ui::DesktopPagination* m_pager = nullptr;
};

}  // namespace

// The state label and the cards host stack vertically; the stretch keeps them at the top.
ActivityProductListSection::ActivityProductListSection(core::WindowContext& context,
                                                       QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"activityProductList"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_state = new QLabel(u"暂无活动线路"_s, this);
    m_state->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_state);
    m_cardsHost = new QWidget(this);
    m_cards = new QVBoxLayout(m_cardsHost);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(16);
    layout->addWidget(m_cardsHost);
    layout->addStretch(1);
}

void ActivityProductListSection::setProducts(const QList<QJsonObject>& products,
                                             bool mayViewDepartures) {
    // Old cards are taken out of the layout and deleted through deleteLater rather than at once; a
    // DepartureList still awaiting its request finds its guard cleared when it resumes.
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The "no routes" message shows only for an empty list.
    m_state->setVisible(products.isEmpty());
    for (const QJsonObject& product : products)
        m_cards->addWidget(productCard(product, mayViewDepartures));
}

QWidget* ActivityProductListSection::productCard(const QJsonObject& product,
                                                 bool mayViewDepartures) {
    auto* card = new QFrame(m_cardsHost);
    card->setProperty("role", u"card"_s);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    const QString productId = product.value(u"product_id"_s).toString();
    auto* name = new QLabel(product.value(u"product_name"_s).toString(), card);
    name->setProperty("role", u"sectionTitle"_s);
    layout->addWidget(name);
    auto* facts = new QLabel(
        u"活动价 %1 · 排序 %2"_s.arg(activity::moneyText(product.value(u"price"_s).toDouble()))
            .arg(product.value(u"sort"_s).toInt()),
        card);
    layout->addWidget(facts);
    auto* count = new QLabel(card);
    layout->addWidget(count);
    // Without permission the card gets a notice instead of a departure list, so no departure
    // request is made for it.
    if (!mayViewDepartures) {
        count->hide();
        layout->addWidget(new QLabel(u"当前账号暂无查看团期权限"_s, card));
        return card;
    }
    // The dash holds the place until the controller reports a total.
    count->setText(u"线路团期 - 个"_s);
    auto* departures = new DepartureList(m_context, productId, card);
    const QPointer<QLabel> countLabel(count);
    const QPointer<ActivityProductListSection> self(this);
    // The section may be gone when a page arrives, so the signal goes out only through the guarded
    // pointer.
    departures->shown = [countLabel, self, productId, departures] {
        Q_UNUSED(departures);
        if (self)
            Q_EMIT self->departuresShown(productId);
    };
    // The list's controller is private, so it is found among the list's children; the count label
    // is the connection's context, so updates stop once the label is destroyed.
    connect(departures->findChild<ui::PagedListController*>(),
            &ui::PagedListController::stateChanged, count, [count, departures] {
                const auto* controller = departures->findChild<ui::PagedListController*>();
                count->setText(u"线路团期 %1 个"_s.arg(controller->total()));
            });
    layout->addWidget(departures);
    return card;
}

}  // namespace xianyue::marketing
