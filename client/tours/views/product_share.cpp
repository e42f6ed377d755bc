/*
 * Builds a read-only share panel for one product. It shows a title, a note, the product name, the
 * share view count, the share_url in a read-only line edit with a copy button, and a footer with
 * close and open buttons. The link edit is created in the constructor's initializer list, so
 * link() always reads from it. The close button only re-emits closeRequested and leaves the
 * closing to whoever holds the view.
 */
#include "client/tours/views/product_share.h"

#include "client/core/common/json_read.h"
#include "client/tours/product_record.h"
#include "client/tours/views/form_parts.h"
#include "client/ui/toast.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {

ProductShareView::ProductShareView(QJsonObject product, QWidget* parent)
    : QWidget(parent), m_link(new QLineEdit(this)) {
    setObjectName(u"productShare"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 0);
    outer->setSpacing(14);
    auto* heading = new QLabel(u"线路分享"_s, this);
    heading->setObjectName(u"pageTitle"_s);
    outer->addWidget(heading);
    auto* note = new QLabel(u"分享链接仅展示线路公开内容，不包含内部资料和结算价。"_s, this);
    note->setObjectName(u"hint"_s);
    note->setWordWrap(true);
    outer->addWidget(note);
    outer->addWidget(infoPair(this, u"线路名称"_s, productName(product)));
    // A missing or non-numeric share_view_count falls back to 0, so the row reads "0 次". The
    // number is converted to an int before it is formatted.
    outer->addWidget(infoPair(
        this, u"分享浏览"_s,
        QString::number(int(core::json::firstNumber(product, {u"share_view_count"}).value_or(0))) +
            u" 次"_s));
    auto* linkRow = new QHBoxLayout;
    m_link->setReadOnly(true);
    // A share_url that is absent or not a string gives an empty text, so both the field and the
    // copied link are empty.
    m_link->setText(product.value(u"share_url"_s).toString());
    m_copy = makeButton(this, u"复制"_s);
    linkRow->addWidget(m_link, 1);
    linkRow->addWidget(m_copy);
    auto* linkBox = new QWidget(this);
    linkBox->setLayout(linkRow);
    linkRow->setContentsMargins(0, 0, 0, 0);
    auto* linkLabel = new QLabel(u"公开链接"_s, this);
    linkLabel->setObjectName(u"fieldLabel"_s);
    linkLabel->setBuddy(m_link);
    outer->addWidget(linkLabel);
    outer->addWidget(linkBox);
    m_link->setAccessibleName(u"公开链接"_s);
    outer->addStretch(1);
    auto* footer = new QFrame(this);
    footer->setObjectName(u"modalFooter"_s);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 10, 0, 12);
    footerLayout->addStretch(1);
    auto* close = makeButton(footer, u"关闭"_s);
    m_open = makeButton(footer, u"打开链接"_s, u"primary"_s);
    footerLayout->addWidget(close);
    footerLayout->addWidget(m_open);
    outer->addWidget(footer);
    connect(m_copy, &QPushButton::clicked, this, &ProductShareView::copyLink);
    connect(close, &QPushButton::clicked, this, &ProductShareView::closeRequested);
    connect(m_open, &QPushButton::clicked, this, [this] {
        const QUrl url(link());
        // Only http and https links are handed to the desktop. Any other scheme, including an
        // empty or unparsable link, is ignored without a message.
        if (url.scheme() == u"http" || url.scheme() == u"https")
            QDesktopServices::openUrl(url);
    });
}

QString ProductShareView::link() const {
    return m_link->text();
}

void ProductShareView::copyLink() {
    // The field's current text is copied even when it is empty, and the success toast shows either
    // way.
    QApplication::clipboard()->setText(link());
    ui::toastSuccess(this, u"分享链接已复制"_s);
}

}  // namespace xianyue::tours::views
