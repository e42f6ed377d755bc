#pragma once

#include <QTabBar>

#include "client/ui/select_option.h"

namespace xianyue::ui {

// A tab bar whose tabs carry values (a list's status tabs: "全部" `all`, ...). The first tab is
// selected when tabs are set. It reports the chosen value on the tab bar's activation
// (currentChanged), so a click, the arrow keys and a screen reader's press on a tab all choose
// it (see activation.h).
class ValueTabs : public QTabBar {
    Q_OBJECT
public:
    explicit ValueTabs(QWidget* parent = nullptr);

    void setTabs(const QList<SelectOption>& tabs);
    QString currentValue() const;
    // Selects the tab with this value; unknown values are ignored. Emits like a click.
    void setCurrentValue(const QString& value);

Q_SIGNALS:
    void currentValueChanged(const QString& value);
};

}  // namespace xianyue::ui
