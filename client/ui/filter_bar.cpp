/*
 * Lays out a list page's filters as labelled cells in a four-column grid. Their values are kept by
 * key in m_values (single values) and m_ranges (date ranges), which outlive the widgets.
 * setFilters rebuilds the cells through makeControl, whose controls write user edits into those
 * maps and emit a signal. m_silent suppresses those signals while the bar itself loads, sets or
 * clears values. placeCells positions the cells and hides those beyond the compact slot limit, and
 * each rebuild or expansion reorders the Tab stops and emits controlsChanged.
 */
#include "client/ui/filter_bar.h"

#include "client/ui/inputs.h"
#include "client/ui/search_box.h"
#include "client/ui/select_inputs.h"
#include "client/ui/style.h"
#include "client/ui/tab_order.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace xianyue::ui {
namespace {

constexpr int kColumns = 4;

int slotsOf(const FilterField& filter) {
    return filter.kind == FilterKind::DateRange ? 2 : 1;
}

}  // namespace

FilterBar::FilterBar(QWidget* parent)
    : QFrame(parent), m_grid(new QGridLayout), m_expand(new QPushButton(this)) {
    setObjectName(QStringLiteral("filterBar"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(8);
    outer->addLayout(m_grid, 1);

    m_expand->setObjectName(QStringLiteral("filterExpand"));
    m_expand->setProperty("variant", QStringLiteral("text"));
    connect(m_expand, &QPushButton::clicked, this, [this] {
        setExpanded(!m_expanded);
        Q_EMIT expandedToggled(m_expanded);
    });
    outer->addWidget(m_expand, 0, Qt::AlignTop);
    setExpanded(false);
}

void FilterBar::setCompactSlots(int slots) {
    m_compactSlots = std::max(1, slots);
    placeCells();
}

void FilterBar::setFilters(const QList<FilterField>& filters) {
    // Silent for the whole rebuild: loading stored values into new controls fires their change
    // signals, and those must not be taken for user edits.
    m_silent = true;
    // Deleting a cell also deletes its label and control, which are its children, so m_controls is
    // cleared of pointers that would dangle.
    qDeleteAll(m_cells);
    m_cells.clear();
    m_controls.clear();
    m_filters = filters;
    for (const FilterField& filter : std::as_const(m_filters)) {
        // A stored value beats the default, so a filter kept across a rebuild keeps the user's
        // choice; date ranges are kept in m_ranges instead.
        if (filter.kind != FilterKind::DateRange && !m_values.contains(filter.key)) {
            m_values.insert(filter.key, filter.defaultValue);
        }
        auto* cell = new QWidget(this);
        cell->setObjectName(QStringLiteral("filterCell"));
        // Equal columns whatever each control would like: the bar reads as a grid.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* label = new QLabel(filter.label, cell);
        label->setObjectName(QStringLiteral("filterLabel"));
        row->addWidget(label);
        QWidget* control = makeControl(filter);
        control->setParent(cell);
        control->setAccessibleName(filter.label);
        label->setBuddy(control);
        row->addWidget(control, 1);
        m_controls.insert(filter.key, control);
        m_cells.append(cell);
    }
    placeCells();
    restoreTabOrder();
    Q_EMIT controlsChanged();
    setVisible(!m_filters.isEmpty());
    m_silent = false;
    Q_EMIT controlsChanged();
}

void FilterBar::restoreTabOrder() {
    // Rebuilt controls join the window's focus chain at its end; put them back where the bar
    // stands, in the order they are shown, the expand button last.
    QList<QWidget*> controls;
    for (QWidget* cell : std::as_const(m_cells)) {
        for (QWidget* w : cell->findChildren<QWidget*>()) {
            if (isTabStop(w) && w->window() == window())  // not a select's own popup
                controls.append(w);
        }
    }
    controls.append(m_expand);
    placeInTabOrder(this, controls);
}

QWidget* FilterBar::makeControl(const FilterField& filter) {
    const QString key = filter.key;
    switch (filter.kind) {
        case FilterKind::Keyword: {
            auto* box = new SearchBox;
            box->setPlaceholderText(filter.placeholder);
            box->setKeywordSilently(m_values.value(key));
            connect(box, &SearchBox::keywordChanged, this, [this, key](const QString& keyword) {
                // Each handler drops a change made while the bar is silent or equal to the stored
                // value, so one user edit emits at most one signal.
                if (m_silent || m_values.value(key) == keyword) {
                    return;
                }
                m_values.insert(key, keyword);
                Q_EMIT valueChanged(key, keyword);
            });
            return box;
        }
        case FilterKind::DateRange: {
            auto* range = new DateRangeInput;
            // Both halves say which range they belong to; the page may hold several.
            range->startInput()->setAccessibleName(filter.label + QStringLiteral(" 开始日期"));
            range->endInput()->setAccessibleName(filter.label + QStringLiteral(" 结束日期"));
            const auto current = m_ranges.value(key);
            range->setRange(current.first, current.second);
            connect(range, &DateRangeInput::rangeChanged, this,
                    [this, key](const QString& start, const QString& end) {
                        if (m_silent || m_ranges.value(key) == std::pair{start, end}) {
                            return;
                        }
                        m_ranges.insert(key, {start, end});
                        Q_EMIT rangeChanged(key, start, end);
                    });
            return range;
        }
        case FilterKind::Date: {
            auto* date = new DateInput;
            date->setPlaceholderText(filter.placeholder.isEmpty() ? QStringLiteral("选择日期")
                                                                  : filter.placeholder);
            date->setValue(m_values.value(key));
            connect(date, &DateInput::valueChanged, this, [this, key](const QString& day) {
                if (m_silent || m_values.value(key) == day) {
                    return;
                }
                m_values.insert(key, day);
                Q_EMIT valueChanged(key, day);
            });
            return date;
        }
        case FilterKind::Select:
            break;
    }
    // Select is the only case that breaks out of the switch, so the code below builds every
    // select.
    auto* select = new SelectInput;
    // Choices stored by setChoices, or by an earlier build, take precedence; the filter's own
    // options are used only the first time its key is seen.
    if (!m_choices.contains(key)) {
        m_choices.insert(key, Choices{filter.options,
                                      filter.placeholder.isEmpty() ? QStringLiteral("请选择")
                                                                   : filter.placeholder,
                                      filter.enabled});
    }
    connect(select, &SelectInput::valueChanged, this, [this, key](const QString& value) {
        if (m_silent || m_values.value(key) == value) {
            return;
        }
        m_values.insert(key, value);
        Q_EMIT valueChanged(key, value);
    });
    // Registered here before setFilters does it, because applyChoices finds the select through
    // m_controls.
    m_controls.insert(key, select);
    applyChoices(key);
    return select;
}

void FilterBar::setChoices(const QString& key, const QList<SelectOption>& options,
                           const QString& placeholder, bool enabled) {
    m_choices.insert(key, Choices{options, placeholder, enabled});
    applyChoices(key);
}

void FilterBar::applyChoices(const QString& key) {
    auto* select = qobject_cast<SelectInput*>(m_controls.value(key));
    if (!select || !m_choices.contains(key)) {
        return;
    }
    const Choices& choices = m_choices[key];
    const bool wasSilent = m_silent;
    m_silent = true;
    select->setOptions(choices.options);
    select->setPlaceholder(choices.placeholder);
    const QString current = m_values.value(key);
    // A stored value that is no longer among the options shows as the empty selection, while
    // m_values keeps it. e.g. value "3" with options "1" and "2" shows nothing chosen.
    const bool known =
        std::any_of(choices.options.begin(), choices.options.end(),
                    [&current](const SelectOption& o) { return o.value == current; });
    select->setValue(known ? current : QString());
    select->setEnabled(choices.enabled);
    // Restores the earlier state instead of clearing it, since setValue and the rebuild call this
    // while already silent.
    m_silent = wasSilent;
}

void FilterBar::setValue(const QString& key, const QString& value) {
    m_values.insert(key, value);
    const bool wasSilent = m_silent;
    m_silent = true;
    // A select is refreshed through applyChoices, so the new value is still checked against its
    // options.
    if (qobject_cast<SelectInput*>(m_controls.value(key))) {
        applyChoices(key);
    } else if (auto* box = qobject_cast<SearchBox*>(m_controls.value(key))) {
        box->setKeywordSilently(value);
    } else if (auto* date = qobject_cast<DateInput*>(m_controls.value(key))) {
        date->setValue(value);
    }
    m_silent = wasSilent;
}

void FilterBar::clearValues() {
    // Both maps are emptied first, so keys of filters no longer on the bar are dropped; setValue
    // then puts each remaining filter's default back.
    m_values.clear();
    m_ranges.clear();
    m_silent = true;
    for (const FilterField& filter : std::as_const(m_filters)) {
        if (filter.kind == FilterKind::DateRange) {
            if (auto* range = qobject_cast<DateRangeInput*>(m_controls.value(filter.key))) {
                range->clear();
            }
        } else {
            setValue(filter.key, filter.defaultValue);
        }
    }
    m_silent = false;
}

bool FilterBar::isExpandable() const {
    int used = 0;
    for (const FilterField& filter : m_filters) {
        used += slotsOf(filter);
    }
    // e.g. three selects and one date range use 5 slots, more than the default 4, so the expand
    // button shows.
    return used > m_compactSlots;
}

void FilterBar::setExpanded(bool expanded) {
    m_expanded = expanded;
    placeCells();
    restoreTabOrder();
    Q_EMIT controlsChanged();
}

// Every cell is taken out and added again, since rows and columns shift when the filters, the
// limit or the expansion change.
void FilterBar::placeCells() {
    for (QWidget* cell : std::as_const(m_cells)) {
        m_grid->removeWidget(cell);
    }
    int row = 0;
    int column = 0;
    int usedSlots = 0;
    for (int i = 0; i < m_cells.size(); ++i) {
        const int span = slotsOf(m_filters.at(i));
        usedSlots += span;
        // Visibility goes by the running slot total, not by grid row. e.g. with a limit of 3 and
        // four selects, the fourth sits in row 0 but stays hidden until the bar is expanded.
        const bool inCompactRow = usedSlots <= m_compactSlots;
        // A cell that would overflow the four columns starts a new row, so a range never splits
        // across rows. e.g. three selects then a range: the range starts row 1 at column 0.
        if (column + span > kColumns) {
            ++row;
            column = 0;
        }
        QWidget* cell = m_cells.at(i);
        cell->setVisible(inCompactRow || m_expanded);
        m_grid->addWidget(cell, row, column, 1, span);
        column += span;
    }
    for (int c = 0; c < kColumns; ++c) {
        // Equal stretch on every column, together with the cells' Ignored horizontal policy, keeps
        // all columns the same width.
        m_grid->setColumnStretch(c, 1);
    }
    m_expand->setVisible(isExpandable());
    m_expand->setText(m_expanded ? QStringLiteral("收起") : QStringLiteral("展开"));
    m_expand->setAccessibleName(m_expand->text());
}

}  // namespace xianyue::ui
