#pragma once

#include "client/tours/product_store.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

class QPushButton;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::ui {
class ListPageFrame;
}

namespace xianyue::tours::views {

// The product list ("旅游线路", route `tour-products`): summary cards, filters (keyword, type,
// destination, status), the list paged on the service, the row actions (detail, edit, the
// product's departures, base costs, share, delete), type settings, export of the page and new
// products. A change of filter or page loads after 250 ms of quiet; only the newest answer shows.
class TourProductManagementView : public QWidget {
    Q_OBJECT

public:
    explicit TourProductManagementView(core::WindowContext& context, QWidget* parent = nullptr);
    ~TourProductManagementView() override;

    ui::ListPageFrame* frame() const { return m_frame; }
    ProductListQuery currentQuery() const;
    QPushButton* headerButton(const QString& label) const { return m_buttons.value(label); }
    // The known departures and orders of a product, from the loaded stores.
    int knownDepartures(const QJsonObject& product) const;
    int knownOrders(const QJsonObject& product) const;

    void runRowAction(const QString& key, const QJsonObject& product);
    QCoro::Task<void> deleteProduct(QJsonObject product);
    QCoro::Task<void> exportPage();

Q_SIGNALS:
    void rowsShown();

private:
    void buildFilters();
    void scheduleLoad();
    QCoro::Task<void> load(quint64 ticket);
    void showRows();
    void showStatistics();
    bool userMay(const QString& code) const;
    static QCoro::Task<void> loadReferences(QPointer<TourProductManagementView> self);

    core::WindowContext& m_context;
    ProductStore& m_store;
    ui::ListPageFrame* m_frame;
    QHash<QString, QPushButton*> m_buttons;
    QTimer m_quiet;
    QList<QJsonObject> m_rows;
    // Reference lists may answer before the first page; until it arrives there is nothing to draw.
    bool m_pageArrived = false;
};

}  // namespace xianyue::tours::views
