/*
 * Exports orders to an xlsx workbook. Either the ids of given rows, or a list query for every
 * matching order, go to the service, which returns the file bytes; the host's save flow then
 * writes them under a timestamped name. Both entry points warn and stop before any request when
 * there is nothing to export. They return quietly if the window context is destroyed while the
 * request is pending, and they turn an ApiRequestError into an error toast at the anchor widget.
 * Success is toasted only when the save reports that it saved and the anchor still exists.
 */
#include "client/modules/page/order_export.h"

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/window/window_context.h"
#include "client/modules/export/export_saver.h"
#include "client/modules/page/order_page_client.h"
#include "client/ui/toast.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {
namespace {

const QString kExportFailed = u"导出订单失败"_s;

// Empty bytes are thrown as an ApiRequestError, so the caller's catch reports them the same way as
// a failed request. `count` is the number of ids, or the list total, not a count of the rows in
// the file.
QCoro::Task<void> saveWorkbook(core::WindowContext& context, QPointer<QWidget> anchor,
                               QByteArray content, qint64 count, QString actionLabel) {
    if (content.isEmpty()) {
        throw core::ApiRequestError(u"导出文件为空，请稍后重试"_s, 0);
    }
    // The file name uses the local time when saving starts, not when the request was sent.
    const QString fileName = orderExportFileName(core::currentDateTime().toLocalTime());
    const bool saved = co_await saveExport(context, std::move(content), fileName);
    if (saved && anchor) {
        ui::toastSuccess(anchor, u"%1完成，共 %2 条订单"_s.arg(actionLabel).arg(count));
    }
}

// Falls back to the generic failure text when the error has no message. Nothing is shown once the
// anchor widget is gone.
void reportFailure(QWidget* anchor, const QString& message) {
    if (anchor) {
        ui::toastError(anchor, message.isEmpty() ? kExportFailed : message);
    }
}

}  // namespace

// Keeps the order in which ids are first seen. Ids are read as JSON strings, so a numeric order_id
// reads as empty and falls back to id.
QStringList orderExportIds(const QList<QJsonObject>& rows) {
    QStringList ids;
    QSet<QString> seen;
    for (const QJsonObject& row : rows) {
        QString id = row.value(u"order_id"_s).toString().trimmed();
        if (id.isEmpty()) {
            id = row.value(u"id"_s).toString().trimmed();
        }
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    }
    return ids;
}

QString orderExportFileName(const QDateTime& localTime) {
    return u"orders_"_s + localTime.toString(u"yyyyMMdd_HHmmss"_s) + u".xlsx"_s;
}

QCoro::Task<void> exportOrderRows(core::WindowContext& context, QPointer<QWidget> anchor,
                                  QList<QJsonObject> rows, QString actionLabel) {
    if (rows.isEmpty()) {
        ui::toastWarning(anchor, u"没有可导出的记录"_s);
        co_return;
    }
    const QStringList ids = orderExportIds(rows);
    if (ids.isEmpty()) {
        ui::toastWarning(anchor, u"没有可导出的订单"_s);
        co_return;
    }
    // Tracks the context as a QObject. If the window closes during the fetch, this becomes null
    // and the save is skipped.
    QPointer<core::WindowContext> window(&context);
    try {
        QByteArray content = co_await fetchOrderExport(context.api(), ids);
        if (!window) {
            co_return;
        }
        co_await saveWorkbook(context, anchor, std::move(content), ids.size(), actionLabel);
    } catch (const core::ApiRequestError& error) {
        reportFailure(anchor, error.message());
    }
}

// Unlike exportOrderRows, this sends the query, not ids. `matching` only decides the empty-result
// warning and the count in the success toast.
QCoro::Task<void> exportMatchingOrders(core::WindowContext& context, QPointer<QWidget> anchor,
                                       orders::OrderListQuery query, qint64 matching,
                                       QString actionLabel) {
    if (matching <= 0) {
        ui::toastWarning(anchor, u"没有可导出的记录"_s);
        co_return;
    }
    QPointer<core::WindowContext> window(&context);
    try {
        QByteArray content = co_await fetchFilteredOrderExport(context.api(), std::move(query));
        if (!window) {
            co_return;
        }
        co_await saveWorkbook(context, anchor, std::move(content), matching, actionLabel);
    } catch (const core::ApiRequestError& error) {
        reportFailure(anchor, error.message());
    }
}

}  // namespace xianyue::modules
