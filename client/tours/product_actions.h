#pragma once

#include "client/tours/product_record.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace xianyue::core {
class WindowContext;
}

// How the product forms save: in the main window (or in a page) straight through the `product`
// store with the permission checks, in a product window through the main window's relays. Both
// throw core::ApiRequestError with the text to show.
namespace xianyue::tours {

struct ProductSaveResult {
    QJsonObject product;
    QString message;  // "线路已更新" / "线路已创建"
};

enum class AssetKind { Image, Pdf };

class ProductActions {
public:
    virtual ~ProductActions() = default;
    // An empty id creates.
    virtual QCoro::Task<ProductSaveResult> saveProduct(QJsonObject record, QString productId) = 0;
    virtual QCoro::Task<TourType> saveTourType(TourType type) = 0;
    virtual QCoro::Task<void> removeTourType(QString typeId) = 0;
    // Stores a cover or description picture (or renders a PDF) and answers the addresses.
    virtual QCoro::Task<QStringList> uploadAsset(AssetKind kind, QString fileName,
                                                 QString mimeType, QByteArray content) = 0;
};

// The main window's (and the in-page forms') way.
std::unique_ptr<ProductActions> storeProductActions(core::WindowContext& context);
// A product window's way, through the main window.
std::unique_ptr<ProductActions> relayProductActions(core::WindowContext& context);

// --- the relays' rules, shared by both sides

inline constexpr std::chrono::seconds kProductSaveTimeLimit{60};
inline constexpr std::chrono::seconds kAssetUploadTimeLimit{300};
inline constexpr qint64 kAssetChunkBytes = 384 * 1024;
inline constexpr qint64 kMaxImageAssetBytes = 5 * 1024 * 1024;
inline constexpr qint64 kMaxPdfAssetBytes = 50 * 1024 * 1024;

// The decoded size of a base64 text: length × 3 / 4 minus the trailing "=".
qint64 decodedBase64Size(const QString& base64);
// Whether a file may be uploaded through the relay ("" when it may, else the refusal).
QString assetRefusal(AssetKind kind, const QString& fileName, qint64 size);

// The main window's handlers of "tour-product-window:submit" and
// "tour-product-window:asset-upload"; registered with the shell once at start-up.
void registerProductWindowRelays();

}  // namespace xianyue::tours
