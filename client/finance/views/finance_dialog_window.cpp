/*
 * Builds one of four finance dialogs and shows it either in its own dialog window or as a modal
 * inside the page. Each opener first calls openWindow, which maps the mode to a WindowShape and
 * asks the dialog window service for a window. Only when no window comes back does openInPage wrap
 * the same FinanceDialogWindowView in an InWindowDialog. The payload's "mode" key decides which
 * content the view builds. The completed and dismissed signals close whatever surrounds the view,
 * whether a window or an in-page dialog.
 */
#include "client/finance/views/finance_dialog_window.h"

#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/window/window_context.h"
#include "client/finance/views/finance_business_action.h"
#include "client/finance/views/finance_detail_dialog.h"
#include "client/finance/views/finance_order_correction.h"
#include "client/finance/views/finance_record_create.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/window_empty_state.h"

#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::finance {
namespace {

// Carries the window kind, its title, the window size and minimum size, and the width used when
// the dialog is shown in the page instead.
struct WindowShape {
    QString kind;
    QString title;
    QSize size;
    QSize minimum;
    int inPageWidth;
};

// Any mode other than create, order-correction and action falls back to the detail shape. Only
// action takes its title from the caller: shapeOf("action", t) gives title t in a 720×760 window
// with a 720 in-page width.
WindowShape shapeOf(const QString& mode, const QString& actionTitle) {
    if (mode == u"create")
        return {u"finance-create"_s, u"新增收支明细"_s, {760, 720}, {680, 560}, 720};
    if (mode == u"order-correction")
        return {u"finance-order-correction"_s, u"修正订单信息"_s, {860, 800}, {720, 620}, 820};
    if (mode == u"action")
        return {u"finance-action"_s, actionTitle, {720, 760}, {620, 560}, 720};
    return {u"finance-detail"_s, u"财务详情"_s, {980, 780}, {860, 620}, 920};
}

// Reverses the kind names used in shapeOf. Any unknown kind maps to "detail", as finance-detail
// itself does.
QString modeOfKind(const QString& kind) {
    if (kind == u"finance-create")
        return u"create"_s;
    if (kind == u"finance-order-correction")
        return u"order-correction"_s;
    if (kind == u"finance-action")
        return u"action"_s;
    return u"detail"_s;
}

// The mode is written into the payload so the view built in the new window picks the same dialog.
// The result tells the caller whether a window was produced; on false each opener falls back to
// openInPage.
bool openWindow(core::WindowContext& context, const QString& mode, QJsonObject payload,
                const QString& actionTitle = QString()) {
    const WindowShape shape = shapeOf(mode, actionTitle);
    payload.insert(u"mode"_s, mode);
    core::DialogWindowRequest request;
    request.kind = shape.kind;
    request.title = shape.title;
    request.payload = payload;
    request.size = shape.size;
    request.minimumSize = shape.minimum;
    return core::openDialogWindow(context, request).has_value();
}

// Takes the payload by value so the mode can be inserted without touching the caller's object. The
// shape is used here only for the title and the in-page width.
void openInPage(QWidget* anchor, core::WindowContext& context, const QString& mode,
                QJsonObject payload, std::function<void()> done,
                const QString& actionTitle = QString()) {
    payload.insert(u"mode"_s, mode);
    auto* holder = new FinanceDialogWindowView(context, payload);
    const WindowShape shape = shapeOf(mode, actionTitle);
    auto* dialog = ui::InWindowDialog::openWith(anchor, shape.title, holder, shape.inPageWidth);
    // Dismissal rejects the overlay and never runs `done`.
    QObject::connect(holder, &FinanceDialogWindowView::dismissed, dialog,
                     &ui::ModalOverlay::reject);
    // Completion accepts the dialog first and then runs `done`, if one was given. An empty
    // function is skipped, as in openFinanceDetail, which passes none.
    QObject::connect(holder, &FinanceDialogWindowView::completed, dialog, [dialog, done] {
        dialog->accept();
        if (done)
            done();
    });
}

}  // namespace

FinanceDialogWindowView::FinanceDialogWindowView(core::WindowContext& context,
                                                 const QJsonValue& payload, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"FinanceDialogWindowView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QJsonObject object = payload.toObject();
    m_mode = object.value(u"mode"_s).toString();
    const QJsonObject rowObject = object.value(u"row"_s).toObject();
    // Outside the main window the detail dialog must show its own heading and close button, so
    // inWindow becomes its ownHeader flag.
    const bool inWindow = !context.isMainWindow();
    // Detail and order correction need a non-empty row. Create needs nothing. Action needs an
    // action name that actionFromModeName recognises, while its row stays optional.
    if (m_mode == u"detail" && !rowObject.isEmpty()) {
        auto* detail = new FinanceDetailDialog(context, rowFromJson(rowObject), inWindow, this);
        connect(detail, &FinanceDetailDialog::closeRequested, this,
                &FinanceDialogWindowView::dismissed);
        m_content = detail;
    } else if (m_mode == u"create") {
        auto* form = new FinanceRecordCreateForm(context, this);
        connect(form, &FinanceRecordCreateForm::cancelled, this,
                &FinanceDialogWindowView::dismissed);
        connect(form, &FinanceRecordCreateForm::completed, this,
                &FinanceDialogWindowView::completed);
        m_content = form;
    } else if (m_mode == u"order-correction" && !rowObject.isEmpty()) {
        auto* correction = new FinanceOrderCorrectionDialog(context, rowFromJson(rowObject), this);
        connect(correction, &FinanceOrderCorrectionDialog::cancelled, this,
                &FinanceDialogWindowView::dismissed);
        connect(correction, &FinanceOrderCorrectionDialog::completed, this,
                &FinanceDialogWindowView::completed);
        m_content = correction;
    } else if (m_mode == u"action") {
        if (const auto action = actionFromModeName(object.value(u"action"_s).toString())) {
            std::optional<FinanceRow> row;
            if (!rowObject.isEmpty())
                row = rowFromJson(rowObject);
            auto* form = new FinanceBusinessActionForm(context, *action, row, this);
            connect(form, &FinanceBusinessActionForm::cancelled, this,
                    &FinanceDialogWindowView::dismissed);
            connect(form, &FinanceBusinessActionForm::completed, this,
                    &FinanceDialogWindowView::completed);
            m_content = form;
        }
    }
    // Any unmatched mode, missing row or unknown action leaves m_content null. The mode is then
    // cleared, so mode() reports empty for the fallback page.
    if (!m_content) {
        m_mode.clear();
        auto* heading = new QLabel(u"财务详情"_s, this);
        heading->setObjectName(u"pageTitle"_s);
        heading->setContentsMargins(16, 12, 16, 0);
        layout->addWidget(heading);
        m_content = ui::buildWindowEmptyState(this, u"未找到财务记录"_s);
    }
    // A stretch factor of 1 lets the chosen content take all spare height below the optional
    // heading.
    layout->addWidget(m_content, 1);
}

void registerFinanceDialogWindows() {
    for (const QString& kind : {u"finance-detail"_s, u"finance-create"_s,
                                u"finance-order-correction"_s, u"finance-action"_s}) {
        // Registers one factory per kind, each capturing its kind so a payload without a mode can
        // still be mapped.
        core::registerDialogWindowView(
            kind, [kind](core::WindowContext& context, const QJsonValue& payload) -> QWidget* {
                // An address without a mode shows the dialog its kind names.
                QJsonValue given = payload;
                // Only a non-empty object gets a mode. An empty payload stays as it is and ends in
                // the empty state, even for finance-create.
                if (QJsonObject object = payload.toObject();
                    !object.isEmpty() && !object.contains(u"mode"_s)) {
                    object.insert(u"mode"_s, modeOfKind(kind));
                    given = object;
                }
                auto* view = new FinanceDialogWindowView(context, given);
                // Closes the top-level window holding the view. Because the view is the
                // connection's context, both connections end when it is destroyed.
                const auto close = [view] { view->window()->close(); };
                QObject::connect(view, &FinanceDialogWindowView::completed, view, close);
                QObject::connect(view, &FinanceDialogWindowView::dismissed, view, close);
                return view;
            });
    }
}

void openFinanceDetail(QWidget* anchor, core::WindowContext& context, const FinanceRow& row) {
    const QJsonObject payload{{u"row"_s, rowToJson(row)}};
    // The detail dialog only ever dismisses, so no completion callback is passed.
    if (!openWindow(context, u"detail"_s, payload))
        openInPage(anchor, context, u"detail"_s, payload, {});
}

void openFinanceCreate(QWidget* anchor, core::WindowContext& context, std::function<void()> done) {
    if (!openWindow(context, u"create"_s, QJsonObject()))
        openInPage(anchor, context, u"create"_s, QJsonObject(), std::move(done));
}

void openFinanceCorrection(QWidget* anchor, core::WindowContext& context, const FinanceRow& row,
                           std::function<void()> done) {
    const QJsonObject payload{{u"row"_s, rowToJson(row)}};
    if (!openWindow(context, u"order-correction"_s, payload))
        openInPage(anchor, context, u"order-correction"_s, payload, std::move(done));
}

void openFinanceAction(QWidget* anchor, core::WindowContext& context, BusinessAction action,
                       std::optional<FinanceRow> row, std::function<void()> done) {
    // The action travels by its mode name and is resolved again by actionFromModeName in the
    // constructor. A row is added only when the caller gave one.
    QJsonObject payload{{u"action"_s, actionModeName(action)}};
    if (row)
        payload.insert(u"row"_s, rowToJson(*row));
    // The title is computed once and serves both the window title and the in-page heading.
    const QString title = actionTitle(action);
    if (!openWindow(context, u"action"_s, payload, title))
        openInPage(anchor, context, u"action"_s, payload, std::move(done), title);
}

}  // namespace xianyue::finance
