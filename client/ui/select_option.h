#pragma once

#include <QList>
#include <QString>

namespace xianyue::ui {

// One choice of a select, a tab bar or a remote search.
struct SelectOption {
    QString label;
    QString value;
    bool disabled = false;

    bool operator==(const SelectOption&) const = default;
};

}  // namespace xianyue::ui
