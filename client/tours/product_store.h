#pragma once

#include "client/core/window/store_registry.h"
#include "client/tours/product_record.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace xianyue::core {
class ApiClient;
class WindowContext;
}  // namespace xianyue::core

namespace xianyue::tours {

// The product list's filters and page, as `GET products` is asked for them.
struct ProductListQuery {
    int page = 1;
    int perPage = 500;
    QString keyword;      // trimmed; left out when empty
    QString tourType;     // a type code; left out for "all" or empty
    QString status;       // `active`, `draft`, `inactive`; left out for "all" or empty
    QString destination;  // trimmed; left out when empty

    QList<std::pair<QString, QString>> queryItems() const;
    bool operator==(const ProductListQuery&) const = default;
};

// A file the service stored: the addresses it answered, resolved by the media rule.
struct UploadedFile {
    QStringList urls;
};

// The window's cache of tour products (store id "product"): one page of the product list, the
// tour types, and every change of a product or a type. Uploads of covers and description
// pictures go through here too, so that views never talk HTTP.
class ProductStore : public core::ClientStore {
    Q_OBJECT

public:
    explicit ProductStore(core::WindowContext& context);

    void reset() override;

    // The rows of the list; the `tour-products` module's placeholder rows until the first load.
    const QList<QJsonObject>& items() const { return items_; }
    const QList<TourType>& tourTypes() const { return tourTypes_; }
    qint64 tourProductTotal() const { return total_; }
    int tourProductCurrentPage() const { return currentPage_; }
    int tourProductPageSize() const { return pageSize_; }
    bool isLoading() const { return loading_ > 0; }
    bool isLoaded() const { return loaded_; }
    std::optional<QJsonObject> getByID(const QString& id) const;

    // GET products. Only the newest load is applied; an older answer returns false.
    QCoro::Task<bool> loadTourProducts(ProductListQuery query);
    QCoro::Task<QList<TourType>> loadTourTypes();
    QCoro::Task<QJsonObject> getTourProduct(QString id);
    QCoro::Task<QJsonObject> createTourProductAPI(QJsonObject record);
    QCoro::Task<QJsonObject> updateTourProductAPI(QString id, QJsonObject record);
    QCoro::Task<QJsonObject> createTourProductShareAPI(QString id);
    QCoro::Task<void> removeTourProductAPI(QString id);
    QCoro::Task<TourType> saveTourTypeAPI(TourType type);
    QCoro::Task<void> removeTourTypeAPI(QString id);

    // POST files/upload: the address from `url`, else `file_url`, else `preview_url`.
    QCoro::Task<UploadedFile> uploadFile(QByteArray content, QString fileName, QString mimeType);
    // POST files/upload-pdf-images: the pictures in page order, then `urls`; resolved, blanks
    // removed, duplicates dropped.
    QCoro::Task<UploadedFile> uploadPdfImages(QByteArray content, QString fileName);

    // Addresses of pictures resolved by the media rule (http(s) stay; data:, blob: and scripts
    // are refused, giving empty).
    QString resolveMedia(const QString& address) const;

Q_SIGNALS:
    void itemsChanged();
    void tourTypesChanged();
    // A product was created, updated or removed on the service (from any form or window).
    void productsChanged();
    void loadingChanged(bool loading);

private:
    static QList<QJsonObject> placeholderRows();
    QJsonObject upsert(const QJsonObject& raw);
    void setLoading(int delta);

    core::ApiClient& api_;
    QList<QJsonObject> items_;
    QList<TourType> tourTypes_ = defaultTourTypes();
    qint64 total_ = 0;
    int currentPage_ = 1;
    int pageSize_ = 20;
    int loading_ = 0;
    bool loaded_ = false;
    quint64 listSequence_ = 0;
};

}  // namespace xianyue::tours
