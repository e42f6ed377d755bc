#pragma once

#include <QJsonObject>

#include <functional>

class QWidget;

namespace xianyue::core {
class WindowContext;
}

// The page's own form dialogs (820 px, footer "取消" and "保存"): coupon batch, gift and coupon
// package. Each saves through the `marketing` store, closes and calls `saved` on success, and
// keeps its input with a warning otherwise. An empty row opens the form for a new record.
namespace xianyue::marketing {

using SavedCallback = std::function<void()>;

QWidget* openBatchFormDialog(QWidget* anchor, core::WindowContext& context, const QJsonObject& row,
                             SavedCallback saved);
QWidget* openGiftFormDialog(QWidget* anchor, core::WindowContext& context, const QJsonObject& row,
                            SavedCallback saved);
QWidget* openPackageFormDialog(QWidget* anchor, core::WindowContext& context,
                               const QJsonObject& row, SavedCallback saved);

}  // namespace xianyue::marketing
