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
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setMinimumSize(minimum_.isValid() ? boundedToWorkArea(minimum_) : QSize(0, 0));
        setFixedSizeHint(false);
    } else {
        applyFixedSize(size());
    }
}

void HostWindow::setMinimumWindowSize(QSize minimum) {
    minimum_ = minimum;
    if (resizable_) {
        setMinimumSize(boundedToWorkArea(minimum_));
    }
}

void HostWindow::setWindowSize(QSize size) {
    const QSize bounded = boundedToWorkArea(size);
    if (resizable_) {
        resize(bounded.expandedTo(minimumSize()));
    } else {
        applyFixedSize(bounded);
    }
}

void HostWindow::applyFixedSize(QSize size) {
    setFixedSize(size);
    setFixedSizeHint(true);
    resize(size);
}

void HostWindow::setFixedSizeHint(bool fixed) {
    // Windows offers the sizing border and the maximise button unless this hint is set, and
    // keeps them away while it stays set, so it has to follow the resizable flag both ways.
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::MSWindowsFixedSizeDialogHint, fixed);
    if (flags == windowFlags()) {
        return;
    }
    const bool wasVisible = isVisible();
    const bool wasActive = isActiveWindow();
    // A change of flags re-creates the native window hidden.
    setWindowFlags(flags);
    if (wasVisible) {
        show();
        if (wasActive) {
            activateWindow();
        }
    }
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

void HostWindow::setKeptInsideWorkArea(bool kept) {
    keptInsideWorkArea_ = kept;
    keepInsideWorkArea();
}

void HostWindow::keepInsideWorkArea() {
    if (!keptInsideWorkArea_) {
        return;
    }
    if (resizable_ && minimum_.isValid()) {
        setMinimumSize(boundedToWorkArea(minimum_));
    }
    const QSize bounded = boundedToWorkArea(size());
    if (bounded != size()) {
        setWindowSize(bounded);
    }
}

QSize HostWindow::contentArea() const {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    }
    // The frame is known once the window is on screen; before that only the content counts,
    // and the window is bounded again after it is shown.
    const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
    return (screen->availableGeometry().size() - frame.expandedTo(QSize(0, 0)))
        .expandedTo(QSize(1, 1));
}

QSize HostWindow::boundedToWorkArea(QSize size) const {
    return keptInsideWorkArea_ ? size.boundedTo(contentArea()) : size;
}

void HostWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        Q_EMIT closed(label_);
    }
}

}  // namespace host
