#pragma once

#include <QJsonValue>
#include <QStringView>
#include <QWidget>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::tours::views {

class ProductBaseCostWorkspace;

inline constexpr QStringView kProductBaseCostDialogKind = u"product-base-cost";

// The window of kind `product-base-cost`: the workspace through the main window's relay, each
// permission on only when the payload says true. Without `productID` it says where to open it.
class ProductBaseCostWindowView : public QWidget {
    Q_OBJECT

public:
    ProductBaseCostWindowView(core::WindowContext& context, const QJsonValue& payload,
                              QWidget* parent = nullptr);

    ProductBaseCostWorkspace* workspace() const { return m_workspace; }

Q_SIGNALS:
    void done();

private:
    ProductBaseCostWorkspace* m_workspace = nullptr;
};

// From the product list: a window when the host gives one, else an in-page dialog that calls
// the service directly. Permissions come from the signed-in user.
void openProductBaseCost(QWidget* anchor, core::WindowContext& context, const QString& productId,
                         const QString& productName);

// From the product detail window: an in-window dialog through the main window's relay.
struct BaseCostRights {
    bool canManage = false;
    bool canReallocate = false;
    bool canVoid = false;
};
void openProductBaseCostInDetail(QWidget* anchor, core::WindowContext& context,
                                 const QString& productId, const QString& productName,
                                 BaseCostRights rights);

// The window view of `product-base-cost`; called once at start-up.
void registerProductBaseCostWindow();

}  // namespace xianyue::tours::views
