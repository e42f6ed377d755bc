#include "client/app/dialogs/dialog_window_host_view.h"

#include "client/app/dialogs/dialog_window_mode.h"
#include "client/app/dialogs/dialog_window_views.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::app {

DialogWindowHostView::DialogWindowHostView(core::WindowContext& context, const QString& kind,
                                           const QJsonValue& payload, QWidget* parent)
    : QWidget(parent), m_kind(kind) {
    setObjectName(u"dialogWindowHost"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (const DialogWindowViewFactory factory = dialogWindowViewFactory(kind)) {
        m_view = factory(context, payload);
    }
    layout->addWidget(m_view ? m_view : buildMissingView());
}

QWidget* DialogWindowHostView::buildMissingView() {
    auto* missing = new QWidget(this);
    missing->setObjectName(u"dialogWindowMissing"_s);
    auto* layout = new QVBoxLayout(missing);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addStretch(1);
    auto* text = new QLabel(u"未找到窗口内容"_s, missing);
    text->setAlignment(Qt::AlignCenter);
    text->setObjectName(u"modalMessage"_s);
    layout->addWidget(text);
    auto* close = new QPushButton(u"关闭"_s, missing);
    close->setAccessibleName(u"关闭"_s);
    connect(close, &QPushButton::clicked, this, [this] { window()->close(); });
    layout->addWidget(close, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return missing;
}

bool DialogWindowHostView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        markDialogWindowMode(window());
    }
    return QWidget::event(event);
}

}  // namespace xianyue::app
