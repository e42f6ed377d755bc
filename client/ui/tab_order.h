#pragma once

#include <QList>
#include <QStringList>

class QWidget;

namespace xianyue::ui {

// Puts `controls`, in this order, into the window's Tab order right where `container` stands
// (after the last control before it). Widgets made after the page was built (rebuilt filters,
// header actions, page buttons) otherwise join the chain at its end, after the table and pager.
void placeInTabOrder(QWidget* container, const QList<QWidget*>& controls);

// Orders the Tab stops inside container as they are seen: rows top to bottom, each row left to
// right. A control's own inner stops (a table's "全选", a select's tag marks) stay right after it.
// Hidden controls keep their place.
void orderTabsAsSeen(QWidget* container);

// Tab steps under root that jump back up the screen within the same columns (e.g. from the pager
// to a header button), one line each; empty when Tab moves as the eye reads. A step up into
// another column (a form's second column, a side panel) is not a jump.
QStringList tabOrderJumps(QWidget* root);

// Whether Tab stops at w itself (not at a widget it hands its focus to).
bool isTabStop(const QWidget* w);

}  // namespace xianyue::ui
