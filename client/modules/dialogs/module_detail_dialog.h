#pragma once

#include "client/modules/dialogs/detail_payload.h"
#include "client/modules/dialogs/module_action_dialog.h"

#include <QList>
#include <QWidget>

#include <functional>

class QPushButton;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::modules {

// Whether the current user holds a permission code.
using PermissionCheck = std::function<bool(const QString& code)>;
// The check by the session of a window: its session store's user once it has one, else the user
// of the persisted session record (a dialog window reads its session from there).
PermissionCheck sessionPermissionCheck(core::WindowContext& context);

// The generic read-only record view: a heading band (badge letter, heading, action pill,
// subtitle, tags; for orders the buttons "线上收款码", "最终结算", "导出订单", "小票打印"), a
// summary band ("业务编号" and the summary fields), the body (the page's own panel when one is
// registered, else the sections and then the tabs) and a footer with one button per secondary
// action and "关闭". Buttons that stand for actions only report their label; the host decides.
class ModuleDetailDialog : public QWidget {
    Q_OBJECT

public:
    // An empty `allows` checks with the session of `context`.
    ModuleDetailDialog(core::WindowContext& context, DetailPayload payload,
                       DialogPresentation presentation, PermissionCheck allows = {},
                       QWidget* parent = nullptr);

    const DetailPayload& payload() const { return m_payload; }
    // The action button with this label, or null.
    QPushButton* actionButton(const QString& label) const;
    QPushButton* closeButton() const { return m_close; }
    // The registered panel in the body, or null when the sections and tabs are shown.
    QWidget* panel() const { return m_panel; }

    QSize sizeHint() const override;

    static QString paymentCodePermission() { return QStringLiteral("payment.order.create"); }

Q_SIGNALS:
    void actionRequested(const QString& label);
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildTitleBar();
    QWidget* buildHeading(const PermissionCheck& allows);
    QWidget* buildSummary();
    QWidget* buildBody(core::WindowContext& context);
    QWidget* buildSections(QWidget* parent);
    QWidget* buildFooter();
    QPushButton* addActionButton(QWidget* parent, const QString& label, const QString& variant);

    DetailPayload m_payload;
    DialogPresentation m_presentation;
    QList<QPushButton*> m_actionButtons;
    QPushButton* m_close = nullptr;
    QWidget* m_panel = nullptr;
    QWidget* m_fixedTop = nullptr;
    QWidget* m_bodyContent = nullptr;
    QWidget* m_footer = nullptr;
};

}  // namespace xianyue::modules
