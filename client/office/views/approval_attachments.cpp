/*
 * One chooser control feeds a list of row controls: each file picked in the chooser moves into a
 * new row, and the chooser is cleared for the next pick. uploadAll walks the rows in order and
 * records each uploaded address as a property of its row. After a failed upload, a second call
 * therefore uploads only the rows still without an address.
 */
#include "client/office/views/approval_attachments.h"

#include "client/core/api/api_error.h"
#include "client/ui/upload_control.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::office {
namespace {

constexpr qint64 kMaxAttachmentBytes = 20 * 1024 * 1024;
const char* const kAddressProperty = "uploadedAddress";

// The name is ignored. Empty files and files over 20 MiB (20,971,520 bytes) are refused.
std::optional<QString> attachmentRefusal(const QString&, qint64 size) {
    if (size <= 0)
        return u"不能添加空文件"_s;
    if (size > kMaxAttachmentBytes)
        return u"单个附件不能超过 20MB"_s;
    return std::nullopt;
}

}  // namespace

ApprovalAttachmentList::ApprovalAttachmentList(QWidget* parent)
    : QWidget(parent),
      m_chooser(
          new ui::UploadControl(u"选择附件"_s, u"支持添加票据、报价单或相关说明文件"_s, this)),
      m_rowsLayout(new QVBoxLayout) {
    setObjectName(u"approvalAttachments"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    layout->addWidget(m_chooser);
    layout->addLayout(m_rowsLayout);
    m_chooser->setCheck(&attachmentRefusal);
    connect(m_chooser, &ui::UploadControl::fileChanged, this,
            &ApprovalAttachmentList::takeChosenFile);
}

void ApprovalAttachmentList::takeChosenFile() {
    // Also returns when fileChanged reports the chooser emptied.
    if (!m_chooser->file())
        return;
    ui::ChosenFile file = *m_chooser->file();
    m_chooser->clear();
    addFile(std::move(file));
}

bool ApprovalAttachmentList::addFile(ui::ChosenFile file) {
    auto* row = new ui::UploadControl(u"选择附件"_s, QString(), this);
    row->setCheck(&attachmentRefusal);
    // A refused file leaves no row behind: the row is deleted and false is returned.
    if (!row->offerFile(std::move(file))) {
        delete row;
        return false;
    }
    // A row holds its one file; choosing happens in the list's own chooser.
    row->chooseButton()->hide();
    m_rows.append(row);
    m_rowsLayout->addWidget(row);
    connect(row, &ui::UploadControl::fileChanged, this, [this, row] {
        if (!row->file())
            removeRow(row);
    });
    connect(row, &ui::UploadControl::retryRequested, this, &ApprovalAttachmentList::retryRequested);
    Q_EMIT changed();
    return true;
}

void ApprovalAttachmentList::removeRow(ui::UploadControl* row) {
    m_rows.removeAll(row);
    m_rowsLayout->removeWidget(row);
    row->hide();
    // deleteLater rather than delete, because this runs from the row's own fileChanged and the row
    // must outlive that emission.
    row->deleteLater();
    Q_EMIT changed();
}

QCoro::Task<QList<ApprovalAttachment>> ApprovalAttachmentList::uploadAll(Uploader upload) {
    const QPointer<ApprovalAttachmentList> self(this);
    // The copied list and the per-row QPointer keep the loop sound if rows are removed or deleted
    // during an await.
    const QList<ui::UploadControl*> rows = m_rows;
    QList<ApprovalAttachment> attachments;
    for (ui::UploadControl* control : rows) {
        QPointer<ui::UploadControl> row(control);
        if (!row || !row->file())
            continue;
        const ui::ChosenFile file = *row->file();
        QString address = row->property(kAddressProperty).toString();
        // Rows that already carry an address from an earlier call are not uploaded again.
        if (address.isEmpty()) {
            row->setUploading(0);
            try {
                auto stored = co_await upload(file);
                address = std::move(stored);
            } catch (const core::ApiRequestError& error) {
                if (row)
                    row->setFailed(error.message());
                // Rethrown after marking the row, so the rows uploaded before it keep their
                // addresses for the next call.
                throw;
            }
            // The list or the row may have been destroyed during the upload.
            if (!self || !row)
                throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
            row->setProperty(kAddressProperty, address);
            row->setDone();
        }
        attachments.append({file.fileName, file.content.size(), address});
    }
    co_return attachments;
}

}  // namespace xianyue::office
