#pragma once

#include <QList>
#include <QString>
#include <Qt>

namespace xianyue::ui {

// Extra item roles the kit's tables read from any model. A model answers them only where it
// needs them; a cell without them is plain text.
enum TableRole : int {
    // Tone name ("success", "info", "warn", "vip", "danger"): the cell shows its text as a tag.
    ToneRole = Qt::UserRole + 0x400,
    // A second, muted line under the display text (e.g. the phone under a customer's name).
    SecondaryTextRole,
    // QStringList: keys of the row actions this row offers. Without it every action shows.
    RowActionKeysRole,
    // QStringList: keys of the row actions shown but disabled on this row.
    RowActionDisabledKeysRole,
    // bool: the cell's text is drawn in the semi-bold weight (the row's name, its ids).
    StrongTextRole,
    // bool: false when the row cannot be selected (no check box; "全选" passes it by).
    RowSelectableRole,
};

// A button of the "操作" column. The table paints it; clicks come back as the key.
struct RowAction {
    QString key;
    QString label;
    bool danger = false;
};

}  // namespace xianyue::ui
