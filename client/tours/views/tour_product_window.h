#pragma once

#include "client/tours/product_record.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::tours {
class ProductActions;
}

namespace xianyue::tours::views {

class ProductRouteFormDialog;

inline constexpr QStringView kTourProductDialogKind = u"tour-product";

// The product window (kind `tour-product`): by the payload's `mode` the form, the detail, the
// share link or the type settings. It never writes itself: saves, type changes and uploads go to
// the main window. Any other payload shows "未找到窗口数据". Closing the content closes the window
// (or the in-page dialog that hosts the same view).
class TourProductWindowView : public QWidget {
    Q_OBJECT

public:
    TourProductWindowView(core::WindowContext& context, const QJsonValue& payload,
                          QWidget* parent = nullptr);
    ~TourProductWindowView() override;

    QString mode() const { return m_mode; }
    QWidget* content() const { return m_content; }

Q_SIGNALS:
    // The content is finished (saved, cancelled, closed): its window or in-page dialog closes.
    void done();

private:
    QString m_mode;
    std::unique_ptr<ProductActions> m_actions;
    QWidget* m_content = nullptr;
};

// --- openers of the main window and the pages: a product window when the host gives one, else
// the same content in the page. Each returns once the content is showing.

// The form, empty for a new product. Tour types and employees are loaded first (failures are
// ignored); an existing product is read again first ("加载旅游线路详情失败").
QCoro::Task<void> openProductForm(QWidget* anchor, core::WindowContext& context,
                                  QString productId);
QCoro::Task<void> openProductDetail(QWidget* anchor, core::WindowContext& context,
                                    QString productId, int departuresCount, bool canOpenBaseCost);
// Creates (or reads) the share link, resolves it with the share-address rule, shows it.
QCoro::Task<void> openProductShare(QWidget* anchor, core::WindowContext& context,
                                   QJsonObject product);
QCoro::Task<void> openTourTypeSettings(QWidget* anchor, core::WindowContext& context);

// The window views of `tour-product`; called once at start-up.
void registerTourProductWindow();

}  // namespace xianyue::tours::views
