#include "client/ui/tab_order.h"

#include <QRect>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace xianyue::ui {
namespace {

// The Tab stops inside container after `from`, in their chain order.
QList<QWidget*> stopsInside(QWidget* container, QWidget* from) {
    QList<QWidget*> found;
    const qsizetype limit = container->findChildren<QWidget*>().size();
    QWidget* w = from;
    for (qsizetype i = 0; i <= limit * 2 + 2; ++i) {
        w = w->nextInFocusChain();
        if (!w || w == from || w == container)
            break;
        if (container->isAncestorOf(w) && isTabStop(w) && !found.contains(w))
            found.append(w);
    }
    return found;
}

// A Tab stop whose inner stops belong to it (a table's "全选"). A scroll area only frames a
// part of the page: what it scrolls is ordered as seen like the rest.
bool holdsItsStops(const QWidget* w) {
    return isTabStop(w) && !qobject_cast<const QScrollArea*>(w);
}

// True when another Tab stop inside container holds w.
bool insideAnotherStop(const QWidget* w, const QWidget* container) {
    for (const QWidget* p = w->parentWidget(); p && p != container; p = p->parentWidget()) {
        if (holdsItsStops(p))
            return true;
    }
    return false;
}

}  // namespace

QStringList tabOrderJumps(QWidget* root) {
    // Rows count as the same line within this many pixels.
    constexpr int kSameLine = 12;
    QStringList jumps;
    const QWidget* previous = nullptr;
    QRect previousRect;
    for (QWidget* w : stopsInside(root, root)) {
        if (!w->isVisibleTo(root) || !w->isEnabled() || insideAnotherStop(w, root) ||
            qobject_cast<const QScrollArea*>(w))
            continue;
        const QRect rect(w->mapTo(root, QPoint(0, 0)), w->size());
        if (rect.isEmpty())
            continue;
        if (previous) {
            const bool upward = rect.top() < previousRect.top() - kSameLine;
            const bool sameColumns =
                rect.left() < previousRect.right() && previousRect.left() < rect.right();
            if (upward && sameColumns) {
                const auto name = [](const QWidget* control) {
                    const QString accessible = control->accessibleName();
                    return QStringLiteral("%1 \"%2\"")
                        .arg(QString::fromLatin1(control->metaObject()->className()),
                             accessible.isEmpty() ? control->objectName() : accessible);
                };
                jumps.append(name(previous) + QStringLiteral(" -> ") + name(w));
            }
        }
        previous = w;
        previousRect = rect;
    }
    return jumps;
}

bool isTabStop(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

void placeInTabOrder(QWidget* container, const QList<QWidget*>& controls) {
    QWidget* previous = nullptr;
    for (QWidget* w = container->previousInFocusChain(); w && w != container->window();
         w = w->previousInFocusChain()) {
        if (w == container)
            break;
        if (!container->isAncestorOf(w) && isTabStop(w)) {
            previous = w;
            break;
        }
    }
    for (QWidget* control : controls) {
        if (control->window() != container->window())
            continue;  // a popup keeps its own chain
        if (previous && previous != control)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

void orderTabsAsSeen(QWidget* container) {
    struct Stop {
        QWidget* widget;
        QRect rect;
    };
    QList<Stop> stops;
    for (QWidget* w : stopsInside(container, container)) {
        // A scroll area keeps its own place: Qt would put whatever follows it after its content.
        if (!w->isVisibleTo(container) || insideAnotherStop(w, container) ||
            qobject_cast<const QScrollArea*>(w))
            continue;
        const QRect rect(w->mapTo(container, QPoint(0, 0)), w->size());
        if (!rect.isEmpty())
            stops.append({w, rect});
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.rect.top() < b.rect.top(); });
    // Rows: a stop that starts above the middle of the row's first stop is on that row.
    QList<QWidget*> ordered;
    for (qsizetype start = 0; start < stops.size();) {
        qsizetype end = start + 1;
        while (end < stops.size() && stops.at(end).rect.top() < stops.at(start).rect.center().y())
            ++end;
        QList<Stop> row = stops.mid(start, end - start);
        std::stable_sort(row.begin(), row.end(), [](const Stop& a, const Stop& b) {
            return a.rect.left() < b.rect.left();
        });
        for (const Stop& stop : row) {
            ordered.append(stop.widget);
            if (holdsItsStops(stop.widget))
                ordered += stopsInside(stop.widget, stop.widget);
        }
        start = end;
    }
    placeInTabOrder(container, ordered);
}

}  // namespace xianyue::ui
