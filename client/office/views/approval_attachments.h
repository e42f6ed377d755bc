#pragma once

#include "client/office/approval_record.h"

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QVBoxLayout;

namespace xianyue::ui {
class UploadControl;
struct ChosenFile;
}  // namespace xianyue::ui

namespace xianyue::office {

// The attachments of an approval form: "选择附件" adds a file, each chosen file is a row of its
// own with its name, its size and "移除", and shows its upload's progress, success or failure.
class ApprovalAttachmentList : public QWidget {
    Q_OBJECT

public:
    explicit ApprovalAttachmentList(QWidget* parent = nullptr);

    ui::UploadControl* chooser() const { return m_chooser; }
    QList<ui::UploadControl*> rows() const { return m_rows; }
    // Adds a chosen file as a row (the chooser, a drop or a test); false when refused.
    bool addFile(ui::ChosenFile file);

    // Uploads every row not uploaded yet through `upload` (which gives the stored address),
    // keeping the addresses of earlier uploads, and gives every row's attachment. Throws
    // ApiRequestError from the first failed upload; the row shows the failure.
    using Uploader = std::function<QCoro::Task<QString>(ui::ChosenFile)>;
    QCoro::Task<QList<ApprovalAttachment>> uploadAll(Uploader upload);

Q_SIGNALS:
    void changed();
    void retryRequested();

private:
    void takeChosenFile();
    void removeRow(ui::UploadControl* row);

    ui::UploadControl* m_chooser;
    QVBoxLayout* m_rowsLayout;
    QList<ui::UploadControl*> m_rows;
};

}  // namespace xianyue::office
