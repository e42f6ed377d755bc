/*
 * Implements a tab bar whose tabs carry string values and report the chosen value. setTabs
 * rebuilds all tabs silently and selects the first. Selection changes from the user or
 * setCurrentValue pass through currentChanged into currentValueChanged.
 */
#include "client/ui/value_tabs.h"

namespace xianyue::ui {

ValueTabs::ValueTabs(QWidget* parent) : QTabBar(parent) {
    setObjectName(QStringLiteral("valueTabs"));
    setDrawBase(false);
    setExpanding(false);
    setDocumentMode(true);
    setAccessibleName(QStringLiteral("标签页"));
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        // An index of -1 means no tab is selected (e.g. the bar was emptied), so nothing is
        // reported.
        if (index >= 0)
            Q_EMIT currentValueChanged(tabData(index).toString());
    });
}

void ValueTabs::setTabs(const QList<SelectOption>& tabs) {
    {
        // Blocks currentChanged while tabs are removed and re-added, so neither the rebuild nor
        // the first-tab selection emits currentValueChanged.
        QSignalBlocker block(this);
        while (count() > 0)
            removeTab(0);
        for (const SelectOption& tab : tabs) {
            const int index = addTab(tab.label);
            setTabData(index, tab.value);
            setTabEnabled(index, !tab.disabled);
            setTabToolTip(index, tab.label);
        }
        if (count() > 0)
            setCurrentIndex(0);
    }
}

QString ValueTabs::currentValue() const {
    return currentIndex() >= 0 ? tabData(currentIndex()).toString() : QString();
}

void ValueTabs::setCurrentValue(const QString& value) {
    for (int i = 0; i < count(); ++i) {
        // The first tab with a matching value wins; with no match the selection stays as it is.
        if (tabData(i).toString() == value) {
            setCurrentIndex(i);
            return;
        }
    }
}

}  // namespace xianyue::ui
