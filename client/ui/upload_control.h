#pragma once

#include <QByteArray>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace xianyue::ui {

// A file the user chose, read into memory.
struct ChosenFile {
    QString fileName;
    QString contentType;  // sniffed from the bytes, with the name as a hint
    QByteArray content;
};

// The upload control every form that sends a file uses: choose a file with the button (or drop
// it on the control), see its name and size, remove it; while an upload runs a progress bar,
// after a failed one a retry button. The file is checked before it is kept: `check` returns the
// warning to show (as a toast) or nothing. The control never sends anything itself; its owner
// uploads on submit and reports the progress here.
class UploadControl : public QWidget {
    Q_OBJECT

public:
    using FileCheck =
        std::function<std::optional<QString>(const QString& contentType, qint64 size)>;

    explicit UploadControl(const QString& buttonText, const QString& tip,
                           QWidget* parent = nullptr);

    void setCheck(FileCheck check) { m_check = std::move(check); }
    // The dialog's file filter, e.g. "凭证 (*.jpg *.png *.pdf)".
    void setNameFilter(const QString& filter) { m_nameFilter = filter; }

    const std::optional<ChosenFile>& file() const { return m_file; }
    // Keeps a file after the check (from the chooser, a drop or a test); false when refused.
    bool offerFile(const QString& path);
    bool offerFile(ChosenFile file);
    void clear();

    enum class State { Idle, Uploading, Done, Failed };
    State state() const { return m_state; }
    void setUploading(int percent);
    void setDone();
    void setFailed(const QString& message);

    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* retryButton() const { return m_retry; }

Q_SIGNALS:
    void fileChanged();
    void retryRequested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void choose();
    void refresh();

    FileCheck m_check;
    QString m_nameFilter;
    std::optional<ChosenFile> m_file;
    State m_state = State::Idle;
    QString m_failure;
    QPushButton* m_choose;
    QLabel* m_tip;
    QLabel* m_name;
    QPushButton* m_remove;
    QPushButton* m_retry;
    QProgressBar* m_progress;
};

// "12.3 KB", "1.5 MB".
QString fileSizeText(qint64 bytes);

}  // namespace xianyue::ui
