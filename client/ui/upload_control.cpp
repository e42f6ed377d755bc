/*
 * Implements the file-picking widget. The chooser button, a drop or a caller hands a path or a
 * ChosenFile to offerFile, which runs the owner's check, keeps the file and emits fileChanged. The
 * owner then moves m_state through setUploading, setDone and setFailed. Every change ends in
 * refresh, which works out the visibility and enablement of the buttons and the name line from
 * m_file and m_state alone. Refusals and unreadable files are shown as warning toasts, not
 * returned as errors.
 */
#include "client/ui/upload_control.h"

#include "client/ui/toast.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::ui {

// Uses 1024-based units with one decimal: 1023 gives "1023 B", 1536 gives "1.5 KB", 1572864 gives
// "1.5 MB"; anything larger stays in MB.
QString fileSizeText(qint64 bytes) {
    if (bytes < 1024)
        return QString::number(bytes) + u" B"_s;
    if (bytes < 1024 * 1024)
        return QString::number(bytes / 1024.0, 'f', 1) + u" KB"_s;
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + u" MB"_s;
}

UploadControl::UploadControl(const QString& buttonText, const QString& tip, QWidget* parent)
    : QWidget(parent),
      m_choose(new QPushButton(buttonText, this)),
      m_tip(new QLabel(tip, this)),
      m_name(new QLabel(this)),
      m_remove(new QPushButton(u"移除"_s, this)),
      m_retry(new QPushButton(u"重试"_s, this)),
      m_progress(new QProgressBar(this)) {
    // Without this, dragEnterEvent and dropEvent are never delivered.
    setAcceptDrops(true);
    setObjectName(u"uploadControl"_s);
    m_choose->setAccessibleName(buttonText);
    m_remove->setAccessibleName(u"移除文件"_s);
    m_retry->setAccessibleName(u"重试上传"_s);
    m_progress->setAccessibleName(u"上传进度"_s);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(true);
    m_tip->setWordWrap(true);
    m_tip->setObjectName(u"uploadTip"_s);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_choose);
    row->addWidget(m_name, 1);
    row->addWidget(m_retry);
    row->addWidget(m_remove);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(row);
    layout->addWidget(m_progress);
    layout->addWidget(m_tip);

    connect(m_choose, &QPushButton::clicked, this, &UploadControl::choose);
    connect(m_remove, &QPushButton::clicked, this, &UploadControl::clear);
    connect(m_retry, &QPushButton::clicked, this, &UploadControl::retryRequested);
    // Sets the starting look: no file and Idle hide the progress bar, retry and remove buttons.
    refresh();
}

void UploadControl::choose() {
    const QString path =
        QFileDialog::getOpenFileName(this, m_choose->text(), QString(), m_nameFilter);
    // An empty path means the dialog was cancelled, so the current file is kept.
    if (!path.isEmpty())
        offerFile(path);
}

bool UploadControl::offerFile(const QString& path) {
    QFile source(path);
    // The size comes from the file system, so the check can refuse a file before any byte is read;
    // the ChosenFile overload checks again against the bytes actually read.
    const qint64 size = QFileInfo(path).size();
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    // Checked before reading, so an oversized file is never loaded.
    if (m_check) {
        // A returned string is a refusal and becomes the warning text; an empty optional accepts
        // the file.
        if (const auto refusal = m_check(type, size)) {
            toastWarning(this, *refusal);
            return false;
        }
    }
    if (!source.open(QIODevice::ReadOnly)) {
        toastWarning(this, u"无法读取所选文件"_s);
        return false;
    }
    return offerFile(ChosenFile{QFileInfo(path).fileName(), type, source.readAll()});
}

bool UploadControl::offerFile(ChosenFile file) {
    // Only files offered without a type are sniffed here, from both name and bytes; types found by
    // the path overload are kept.
    if (file.contentType.isEmpty())
        file.contentType =
            QMimeDatabase().mimeTypeForFileNameAndData(file.fileName, file.content).name();
    if (m_check) {
        if (const auto refusal = m_check(file.contentType, file.content.size())) {
            toastWarning(this, *refusal);
            return false;
        }
    }
    // Replaces any earlier file and resets a Done or Failed state, so a new file never shows the
    // old result.
    m_file = std::move(file);
    m_state = State::Idle;
    refresh();
    Q_EMIT fileChanged();
    return true;
}

void UploadControl::clear() {
    // Nothing to clear, so no fileChanged is emitted; a Failed state with no file still resets and
    // emits.
    if (!m_file && m_state == State::Idle)
        return;
    m_file.reset();
    m_state = State::Idle;
    refresh();
    Q_EMIT fileChanged();
}

void UploadControl::setUploading(int percent) {
    m_state = State::Uploading;
    // Out-of-range values are pinned, e.g. 130 shows 100 and -5 shows 0; the file and fileChanged
    // are untouched.
    m_progress->setValue(std::clamp(percent, 0, 100));
    refresh();
}

void UploadControl::setDone() {
    m_state = State::Done;
    refresh();
}

void UploadControl::setFailed(const QString& message) {
    m_state = State::Failed;
    // Kept so refresh can append it to the name line.
    m_failure = message;
    refresh();
}

void UploadControl::refresh() {
    const bool uploading = m_state == State::Uploading;
    m_progress->setVisible(uploading);
    // Retry only makes sense with a file to send again.
    m_retry->setVisible(m_state == State::Failed && m_file);
    m_remove->setVisible(m_file.has_value() && !uploading);
    // The file cannot be swapped while the owner is uploading it.
    m_choose->setEnabled(!uploading);
    QString text;
    if (m_file) {
        // e.g. "a.pdf（12.3 KB）", then " 已上传" when Done or the failure message when Failed.
        text = m_file->fileName + u"（"_s + fileSizeText(m_file->content.size()) + u"）"_s;
        if (m_state == State::Done)
            text += u" 已上传"_s;
        if (m_state == State::Failed)
            text += u" 上传失败："_s + m_failure;
    }
    m_name->setText(text);
}

void UploadControl::dragEnterEvent(QDragEnterEvent* event) {
    // Refusing here during an upload also stops dropEvent, so a drop cannot replace the file
    // mid-upload.
    if (event->mimeData()->hasUrls() && m_state != State::Uploading)
        event->acceptProposedAction();
}

void UploadControl::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // One file: the first local one dropped.
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            // The drop is accepted even when offerFile refuses the file; the refusal shows as a
            // toast.
            offerFile(url.toLocalFile());
            event->acceptProposedAction();
            return;
        }
    }
}

}  // namespace xianyue::ui
