#pragma once

#include "client/finance/finance_rows.h"

#include <QJsonValue>
#include <QWidget>

#include <functional>
#include <optional>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::finance {

enum class BusinessAction;

// The host of a finance dialog in its own window, or in the page when no window can be opened:
// the detail, create, business action or order correction dialog by the payload's `mode`. A
// missing or unreadable payload shows "财务详情" with "未找到财务记录".
class FinanceDialogWindowView : public QWidget {
    Q_OBJECT

public:
    FinanceDialogWindowView(core::WindowContext& context, const QJsonValue& payload,
                            QWidget* parent = nullptr);

    QString mode() const { return m_mode; }
    QWidget* content() const { return m_content; }

Q_SIGNALS:
    // The dialog finished its work (its window or in-page dialog then closes).
    void completed();
    // The dialog was closed or cancelled.
    void dismissed();

private:
    QString m_mode;
    QWidget* m_content = nullptr;
};

void registerFinanceDialogWindows();

// Openers of the finance centre: a dialog window when the host gives one, else the same dialog in
// the page. `done` runs after an in-page dialog finished its work; a window's work reaches the
// main window through the finance update event and the relay instead.
void openFinanceDetail(QWidget* anchor, core::WindowContext& context, const FinanceRow& row);
void openFinanceCreate(QWidget* anchor, core::WindowContext& context, std::function<void()> done);
void openFinanceCorrection(QWidget* anchor, core::WindowContext& context, const FinanceRow& row,
                           std::function<void()> done);
void openFinanceAction(QWidget* anchor, core::WindowContext& context, BusinessAction action,
                       std::optional<FinanceRow> row, std::function<void()> done);

}  // namespace xianyue::finance
