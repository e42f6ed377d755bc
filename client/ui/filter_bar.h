#pragma once

#include "client/ui/select_option.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>

class QGridLayout;
class QPushButton;

namespace xianyue::ui {

enum class FilterKind { Keyword, Select, Date, DateRange };

// One filter of a list page.
struct FilterField {
    QString key;
    QString label;
    FilterKind kind = FilterKind::Select;
    QString placeholder;
    QList<SelectOption> options;  // selects
    bool enabled = true;
    // The value when nothing is chosen (a select's "all").
    QString defaultValue;
};

// The filter bar of every list page: a compact row with the first filters and, when there are
// more, a "展开"/"收起" button that shows the rest in further rows. Labels sit beside their
// controls so a row stays one control high.
//
// The bar keeps the filters' values by key: rebuilding it (a tab that brings other filters)
// keeps the value of every filter that stays, and choices loaded at run time (setChoices) outlive
// the controls. Signals fire for user changes only, never while the bar is being rebuilt or set.
class FilterBar : public QFrame {
    Q_OBJECT
public:
    explicit FilterBar(QWidget* parent = nullptr);

    // How many filters the compact row shows (default 4; a date range counts twice).
    void setCompactSlots(int slots);
    // Rebuilds the controls.
    void setFilters(const QList<FilterField>& filters);
    const QList<FilterField>& filters() const { return m_filters; }

    // Select choices that replace the filter's own (loaded at run time), kept across rebuilds.
    void setChoices(const QString& key, const QList<SelectOption>& options,
                    const QString& placeholder, bool enabled);

    // Values: a select's value ("all" or empty means no restriction), a keyword, a day.
    QString value(const QString& key) const { return m_values.value(key); }
    std::pair<QString, QString> range(const QString& key) const { return m_ranges.value(key); }
    const QHash<QString, QString>& values() const { return m_values; }
    const QHash<QString, std::pair<QString, QString>>& ranges() const { return m_ranges; }
    // Sets a value without a signal.
    void setValue(const QString& key, const QString& value);
    // Every value back to its filter's default, without a signal.
    void clearValues();

    QWidget* control(const QString& key) const { return m_controls.value(key); }
    QPushButton* expandButton() const { return m_expand; }

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // Whether the bar has filters beyond the compact row.
    bool isExpandable() const;

Q_SIGNALS:
    void valueChanged(const QString& key, const QString& value);
    void rangeChanged(const QString& key, const QString& start, const QString& end);
    // The user showed or hid the further filters.
    void expandedToggled(bool expanded);
    // The controls were made anew or shown or hidden (a rebuild, expanding); whoever orders the
    // page's Tab stops orders them again.
    void controlsChanged();

private:
    void restoreTabOrder();
    QWidget* makeControl(const FilterField& filter);
    void applyChoices(const QString& key);
    void placeCells();

    struct Choices {
        QList<SelectOption> options;
        QString placeholder;
        bool enabled = true;
    };

    QList<FilterField> m_filters;
    QHash<QString, QString> m_values;
    QHash<QString, std::pair<QString, QString>> m_ranges;
    QHash<QString, Choices> m_choices;
    QHash<QString, QWidget*> m_controls;
    QList<QWidget*> m_cells;
    QGridLayout* m_grid;
    QPushButton* m_expand;
    int m_compactSlots = 4;
    bool m_expanded = false;
    bool m_silent = false;
};

}  // namespace xianyue::ui
