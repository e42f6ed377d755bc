#include "host/host_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace host {

HostWindow::HostWindow(QString label, QWidget* parent)
    : QWidget(parent, Qt::Window), label_(std::move(label)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("hostWindow"));
    setAccessibleName(label_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

HostWindow::~HostWindow() = default;

void HostWindow::setContent(QWidget* content) {
    if (content_ == content) {
        return;
    }
    if (content_) {
        content_->deleteLater();
    }
    content_ = content;
    if (content_) {
        layout()->addWidget(content_);
    }
}

void HostWindow::setResizable(bool resizable) {
    resizable_ = resizable;
    if (resizable_) {
        setMinimumSize(minimum_.isValid() ? minimum_ : QSize(0, 0));
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    } else {
        applyFixedSize(size());
    }
}

void HostWindow::setMinimumWindowSize(QSize minimum) {
    minimum_ = minimum;
    if (resizable_) {
        setMinimumSize(minimum_);
    }
}

void HostWindow::setWindowSize(QSize size) {
    if (resizable_) {
        resize(size.expandedTo(minimumSize()));
    } else {
        applyFixedSize(size);
    }
}

void HostWindow::applyFixedSize(QSize size) {
    setFixedSize(size);
#ifdef Q_OS_WIN
    // Without this hint Windows still offers the maximise button and the sizing cursor.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
#endif
    resize(size);
}

void HostWindow::centreOnScreen() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const QSize outer = frame.isValid() && frame.size() != QSize(0, 0) ? frame.size() : size();
    QPoint topLeft = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
    // Never put the title bar above the work area, even if the window is larger.
    topLeft.setX(std::max(topLeft.x(), area.left()));
    topLeft.setY(std::max(topLeft.y(), area.top()));
    move(topLeft);
}

void HostWindow::keepInsideWorkArea() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QSize area = screen->availableGeometry().size();
    const QSize bounded = size().boundedTo(area);
    if (minimum_.isValid()) {
        minimum_ = minimum_.boundedTo(area);
        if (resizable_) {
            setMinimumSize(minimum_);
        }
    }
    if (bounded != size()) {
        setWindowSize(bounded);
    }
}

void HostWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        Q_EMIT closed(label_);
    }
}

}  // namespace host
