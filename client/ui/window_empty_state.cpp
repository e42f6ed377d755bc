/*
 * Builds the placeholder page a dialog shows instead of content: the reason centred between two
 * stretches, and a button that closes the whole window.
 */
#include "client/ui/window_empty_state.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::ui {

QWidget* buildWindowEmptyState(QWidget* owner, const QString& text) {
    auto* empty = new QWidget(owner);
    empty->setObjectName(u"dialogWindowEmpty"_s);
    auto* layout = new QVBoxLayout(empty);
    layout->setContentsMargins(32, 32, 32, 32);
    // Stretches above and below the content keep it vertically centred.
    layout->addStretch(1);
    auto* label = new QLabel(text, empty);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(u"modalMessage"_s);
    layout->addWidget(label);
    auto* close = new QPushButton(u"关闭"_s, empty);
    close->setAccessibleName(u"关闭"_s);
    // Closes the top-level window, not just this page; the connection ends when the page is
    // destroyed.
    QObject::connect(close, &QPushButton::clicked, empty, [empty] { empty->window()->close(); });
    layout->addWidget(close, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return empty;
}

}  // namespace xianyue::ui
