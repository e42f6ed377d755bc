/*
 * Builds a read-only record detail view, shown either as an in-page card or filling its own
 * window. The constructor stacks an optional title bar, a scrolling content area and a footer. The
 * content holds a heading card, a summary strip, then either a page-specific panel or generic
 * sections and tabs. Every action button is made by addActionButton: a click is first offered to
 * the panel if it implements DetailPanelActions, otherwise emitted as actionRequested with the
 * button's label. Close buttons and Escape only emit closeRequested, leaving the closing to the
 * host. sessionPermissionCheck supplies the default permission test that can hide a heading
 * action.
 */
#include "client/modules/dialogs/module_detail_dialog.h"

#include "client/core/access/permissions.h"
#include "client/core/common/json_read.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/detail_panels.h"
#include "client/ui/data_table.h"
#include "client/ui/icons.h"
#include "client/ui/style.h"
#include "client/ui/table_model.h"
#include "client/ui/value_tabs.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {

namespace {

// Fields are laid out in rows of three; each column gets equal stretch.
constexpr int kFieldColumns = 3;
// This is the most rows a detail table shows before scrolling inside itself.
constexpr int kTableRowsShown = 8;

// The rules are selected by the object names set below and by the dialog's presentation property.
// The white background applies only when the view fills a window.
const QString kDetailStyle =
    uR"(
    QWidget#moduleDetailDialog[presentation="window"] { background: #ffffff; }
    QLabel#detailDialogTitle { font-size: 16px; font-weight: 600; color: #111827; }
    QFrame#detailHeading { background: #f5f8ff; border: 1px solid #e2e9f8; border-radius: 10px; }
    QLabel#detailBadge { background: #2563eb; color: #ffffff; border-radius: 22px;
                         font-size: 19px; font-weight: 600; }
    QLabel#detailHeadingTitle { font-size: 18px; font-weight: 600; color: #111827; }
    QLabel#detailSubtitle { color: #5b6678; }
    QFrame#detailSummary { background: #ffffff; border: 1px solid #e4e8ef; border-radius: 10px; }
    QLabel#detailSummaryLabel, QLabel#detailFieldLabel { color: #8a94a6; font-size: 12px; }
    QLabel#detailSummaryValue { font-size: 15px; font-weight: 600; color: #1f2937; }
    QLabel#detailFieldValue { color: #1f2937; }
    QFrame#detailSection { background: #ffffff; border: 1px solid #e4e8ef; border-radius: 10px; }
    QLabel#detailSectionTitle, QLabel#detailTableTitle { font-size: 14px; font-weight: 600;
                                                          color: #1f2937; }
    QLabel#detailDescription { color: #8a94a6; }
    QFrame#detailFooter { border: none; border-top: 1px solid #eef1f5; }
    QWidget#detailBodyContent { background: transparent; }
)"_s;

// These heading buttons appear only for the orders page; the first is also subject to a permission
// check.
const QStringList kOrderHeadingActions = {u"线上收款码"_s, u"最终结算"_s, u"导出订单"_s,
                                          u"小票打印"_s};

// Plain text keeps payload strings from being interpreted as rich text.
QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The tone is exposed as a property for styling; an empty tone is passed for plain tags.
QLabel* toneTag(const QString& text, const QString& tone, QWidget* parent) {
    auto* tag = plainLabel(text, u"statusTag"_s, parent);
    tag->setProperty("tone", tone);
    return tag;
}

// A value in the colour of its tone; plain text without one.
void colourByTone(QLabel* value, const QString& tone) {
    // A neutral or unknown tone leaves the label on the stylesheet's default colour.
    const ui::Tone parsed = ui::toneFromName(tone);
    if (parsed != ui::Tone::Neutral) {
        value->setStyleSheet(u"color: %1;"_s.arg(ui::toneColor(parsed).name()));
    }
}

// A blank or whitespace-only value shows as "-", so empty cells stay visible.
QString shownValue(const QString& value) {
    return value.trimmed().isEmpty() ? u"-"_s : value;
}

// Fields as label over value, three to a row.
QWidget* fieldGrid(const QList<DetailField>& fields, QWidget* parent) {
    auto* grid = new QWidget(parent);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(24);
    layout->setVerticalSpacing(14);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const DetailField& field = fields.at(i);
        auto* cell = new QWidget(grid);
        auto* cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(4);
        cellLayout->addWidget(plainLabel(field.label, u"detailFieldLabel"_s, cell));
        auto* value = plainLabel(shownValue(field.value), u"detailFieldValue"_s, cell);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The value reads as itself; the field it belongs to is its description.
        value->setAccessibleDescription(field.label);
        colourByTone(value, field.tone);
        cellLayout->addWidget(value);
        // The field index maps to grid coordinates; for example, index 4 lands in row 1, column 1.
        layout->addWidget(cell, int(i / kFieldColumns), int(i % kFieldColumns), Qt::AlignTop);
    }
    for (int column = 0; column < kFieldColumns; ++column) {
        layout->setColumnStretch(column, 1);
    }
    return grid;
}

// Builds a titled, non-pinning table from a detail table's columns and JSON rows.
QWidget* detailTable(const DetailTable& table, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (!table.title.isEmpty()) {
        layout->addWidget(plainLabel(table.title, u"detailTableTitle"_s, box));
    }
    QList<ui::TableColumn> columns;
    for (const DetailColumn& column : table.columns) {
        columns.append({column.key, column.label});
    }
    QList<ui::TableRow> rows;
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        // A row that is not a JSON object reads as an empty object, so all of its cells show "-".
        const QJsonObject record = table.rows.at(i).toObject();
        ui::TableRow row;
        // The row's position serves as its id, since detail rows carry no key of their own.
        row.id = QString::number(i);
        for (const DetailColumn& column : table.columns) {
            row.cells.append(
                {shownValue(core::json::toText(record.value(column.key)).value_or(QString()))});
        }
        rows.append(row);
    }
    auto* model = new ui::TableRowsModel(box);
    model->setColumns(columns);
    model->setRows(rows);
    auto* view = new ui::DataTable(box);
    view->setPinningEnabled(false);
    view->setModel(model);
    ui::applyColumnLayout(*view, columns);
    view->setEmptyText(u"暂无数据"_s);
    view->setAccessibleName(table.title.isEmpty() ? u"明细表"_s : table.title);
    // The table shows its rows without a scroll of its own up to a handful; the page scrolls.
    const int shownRows = std::clamp(int(rows.size()), 1, kTableRowsShown);
    // Height = header + shown rows × theme row height + both frame edges + 2. Zero rows still
    // reserve one row for the empty text, and 20 rows are cut to 8.
    view->setFixedHeight(view->horizontalHeader()->sizeHint().height() +
                         shownRows * ui::theme::rowHeight + 2 * view->frameWidth() + 2);
    layout->addWidget(view);
    return box;
}

QFrame* card(const QString& objectName, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName);
    return frame;
}

QWidget* tabPage(const DetailTab& tab, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(16);
    if (!tab.description.isEmpty()) {
        auto* description = plainLabel(tab.description, u"detailDescription"_s, page);
        description->setWordWrap(true);
        layout->addWidget(description);
    }
    if (!tab.fields.isEmpty()) {
        layout->addWidget(fieldGrid(tab.fields, page));
    }
    for (const DetailTable& table : tab.tables) {
        layout->addWidget(detailTable(table, page));
    }
    layout->addStretch(1);
    return page;
}

}  // namespace

// The returned check holds only a guarded pointer, so it can outlive the window.
PermissionCheck sessionPermissionCheck(core::WindowContext& context) {
    const QPointer<core::WindowContext> window(&context);
    return [window](const QString& code) {
        // Once the window is gone every permission is refused.
        if (!window) {
            return false;
        }
        core::SessionStore& session = window->store<core::SessionStore>();
        // A live session decides by its user. Otherwise the stored session record is read, and it
        // grants only if it has a user with the code.
        if (session.authenticated()) {
            return core::hasPermission(session.user(), code);
        }
        const std::optional<core::PersistedSession> persisted =
            core::readPersistedSession(window->storage(), window->keepsSessionRecord());
        return persisted && persisted->user && core::hasPermission(*persisted->user, code);
    };
}

// An empty permission check is replaced by the session-based one, so heading actions are always
// filtered.
ModuleDetailDialog::ModuleDetailDialog(core::WindowContext& context, DetailPayload payload,
                                       DialogPresentation presentation, PermissionCheck allows,
                                       QWidget* parent)
    : QWidget(parent), m_payload(std::move(payload)), m_presentation(presentation) {
    setObjectName(u"moduleDetailDialog"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("presentation",
                presentation == DialogPresentation::InWindow ? u"window"_s : u"page"_s);
    setStyleSheet(kDetailStyle);
    setAccessibleName(m_payload.title.isEmpty() ? m_payload.pageTitle : m_payload.title);
    if (!allows) {
        allows = sessionPermissionCheck(context);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the in-page card gets its own title bar with a close button; a window has its own
    // frame.
    if (m_presentation == DialogPresentation::InPage) {
        layout->addWidget(buildTitleBar());
    }

    // The content widget gets its parent when the scroll area adopts it below; m_bodyContent is
    // kept for sizeHint.
    auto* content = new QWidget;
    m_bodyContent = content;
    content->setObjectName(u"detailBodyContent"_s);
    auto* contentLayout = new QVBoxLayout(content);
    // The top margin is small under the in-page title bar (4) and full (24) when there is no title
    // bar.
    contentLayout->setContentsMargins(24, m_presentation == DialogPresentation::InPage ? 4 : 24, 24,
                                      20);
    contentLayout->setSpacing(16);
    contentLayout->addWidget(buildHeading(allows));
    // The summary is omitted when it has no items.
    if (QWidget* summary = buildSummary()) {
        contentLayout->addWidget(summary);
    }
    // The body takes the spare height so the heading and summary keep their natural size.
    contentLayout->addWidget(buildBody(context), 1);

    auto* scroll = new QScrollArea(this);
    scroll->setAccessibleName(accessibleName());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Content is fitted to the width, so only vertical scrolling occurs.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    layout->addWidget(buildFooter());
}

// The bar is remembered as m_fixedTop so sizeHint can add its height.
QWidget* ModuleDetailDialog::buildTitleBar() {
    auto* bar = new QWidget(this);
    m_fixedTop = bar;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(24, 16, 16, 8);
    // The title prefers the record title and falls back to the page title; the heading card uses
    // the opposite order.
    const QString title = m_payload.title.isEmpty() ? m_payload.pageTitle : m_payload.title;
    layout->addWidget(plainLabel(title, u"detailDialogTitle"_s, bar), 1);
    auto* close = new QPushButton(bar);
    close->setProperty("variant", u"text"_s);
    close->setIcon(ui::icon(u"x", QColor(ui::theme::secondaryText)));
    close->setIconSize(QSize(16, 16));
    close->setFixedSize(32, 32);
    close->setAccessibleName(u"关闭"_s + title);
    close->setToolTip(u"关闭"_s);
    connect(close, &QPushButton::clicked, this, &ModuleDetailDialog::closeRequested);
    layout->addWidget(close, 0, Qt::AlignTop);
    return bar;
}

QWidget* ModuleDetailDialog::buildHeading(const PermissionCheck& allows) {
    QFrame* heading = card(u"detailHeading"_s, this);
    auto* layout = new QHBoxLayout(heading);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(16);

    auto* badge = plainLabel(m_payload.badgeLetter(), u"detailBadge"_s, heading);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(44, 44);
    layout->addWidget(badge, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    const QString headingText =
        m_payload.pageTitle.isEmpty() ? m_payload.title : m_payload.pageTitle;
    titleRow->addWidget(plainLabel(headingText, u"detailHeadingTitle"_s, heading));
    if (!m_payload.actionLabel.isEmpty()) {
        titleRow->addWidget(toneTag(m_payload.actionLabel, m_payload.tone, heading));
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    if (!m_payload.subtitle.isEmpty()) {
        auto* subtitle = plainLabel(m_payload.subtitle, u"detailSubtitle"_s, heading);
        subtitle->setWordWrap(true);
        texts->addWidget(subtitle);
    }
    if (!m_payload.tags.isEmpty()) {
        auto* tags = new QHBoxLayout;
        tags->setSpacing(6);
        for (const QString& text : m_payload.tags) {
            tags->addWidget(toneTag(text, QString(), heading));
        }
        tags->addStretch(1);
        texts->addLayout(tags);
    }
    layout->addLayout(texts, 1);

    // On the orders page each fixed label becomes a heading button routed like any other action.
    if (m_payload.pageKey == kOrdersPageKey) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        for (const QString& label : kOrderHeadingActions) {
            // The first label is skipped when the payment-code permission is not granted.
            if (label == kOrderHeadingActions.first() && !allows(paymentCodePermission())) {
                continue;
            }
            buttons->addWidget(addActionButton(heading, label, QString()));
        }
        layout->addLayout(buttons);
        layout->setAlignment(buttons, Qt::AlignTop);
    }
    return heading;
}

// The record id comes first when showRecordId is set, followed by the payload's effective summary
// fields. With neither, this returns null.
QWidget* ModuleDetailDialog::buildSummary() {
    QList<DetailField> items;
    if (m_payload.showRecordId) {
        items.append({u"record_id"_s, u"业务编号"_s, m_payload.recordId, QString()});
    }
    items.append(m_payload.effectiveSummaryFields());
    if (items.isEmpty()) {
        return nullptr;
    }
    QFrame* summary = card(u"detailSummary"_s, this);
    auto* layout = new QHBoxLayout(summary);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setSpacing(24);
    for (const DetailField& item : items) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(4);
        cell->addWidget(plainLabel(item.label, u"detailSummaryLabel"_s, summary));
        auto* value = plainLabel(shownValue(item.value), u"detailSummaryValue"_s, summary);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setAccessibleDescription(item.label);
        colourByTone(value, item.tone);
        cell->addWidget(value);
        layout->addLayout(cell, 1);
    }
    return summary;
}

QWidget* ModuleDetailDialog::buildBody(core::WindowContext& context) {
    // A page may register a panel factory. If the factory returns null, the generic sections are
    // built instead.
    if (const DetailPanelFactory factory = detailPanelFactory(m_payload.pageKey)) {
        m_panel = factory(context, m_payload, this);
        if (m_panel) {
            return m_panel;
        }
    }
    return buildSections(this);
}

// Each section becomes a card with a title, optional description and field grid; tabs follow when
// present.
QWidget* ModuleDetailDialog::buildSections(QWidget* parent) {
    auto* body = new QWidget(parent);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (const DetailSection& section : m_payload.sections) {
        QFrame* frame = card(u"detailSection"_s, body);
        auto* sectionLayout = new QVBoxLayout(frame);
        sectionLayout->setContentsMargins(20, 16, 20, 18);
        sectionLayout->setSpacing(12);
        sectionLayout->addWidget(plainLabel(section.title, u"detailSectionTitle"_s, frame));
        if (!section.description.isEmpty()) {
            auto* description = plainLabel(section.description, u"detailDescription"_s, frame);
            description->setWordWrap(true);
            sectionLayout->addWidget(description);
        }
        sectionLayout->addWidget(fieldGrid(section.fields, frame));
        layout->addWidget(frame);
    }
    if (!m_payload.tabs.isEmpty()) {
        auto* tabs = new ui::ValueTabs(body);
        tabs->setAccessibleName(u"详情分类"_s);
        auto* pages = new QStackedWidget(body);
        QList<ui::SelectOption> options;
        for (const DetailTab& tab : m_payload.tabs) {
            // A tab's value is its key, or its title when the key is empty.
            options.append({tab.title, tab.key.isEmpty() ? tab.title : tab.key});
            pages->addWidget(tabPage(tab, pages));
        }
        tabs->setTabs(options);
        // Tab index equals stack index because tabs and pages are added in the same order.
        connect(tabs, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
        layout->addWidget(tabs);
        layout->addWidget(pages);
    }
    layout->addStretch(1);
    return body;
}

// The footer holds the payload's secondary actions, then Close. It is kept as m_footer for
// sizeHint.
QWidget* ModuleDetailDialog::buildFooter() {
    auto* footer = new QFrame(this);
    m_footer = footer;
    footer->setObjectName(u"detailFooter"_s);
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(24, 12, 24, 16);
    layout->setSpacing(ui::theme::spacing);
    layout->addStretch(1);
    for (const QString& label : m_payload.secondaryActions) {
        // Blank action labels produce no button.
        if (!label.trimmed().isEmpty()) {
            layout->addWidget(addActionButton(footer, label, QString()));
        }
    }
    m_close = new QPushButton(u"关闭"_s, footer);
    m_close->setAccessibleName(u"关闭"_s);
    // No auto-default, so Enter in the form does not trigger Close.
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &ModuleDetailDialog::closeRequested);
    layout->addWidget(m_close);
    // A read-only record has no submit: the payload's primary text is no button here.
    return footer;
}

// Each button is recorded in m_actionButtons, so actionButton can find it by label later.
QPushButton* ModuleDetailDialog::addActionButton(QWidget* parent, const QString& label,
                                                 const QString& variant) {
    auto* button = new QPushButton(label, parent);
    button->setAccessibleName(label);
    button->setAutoDefault(false);
    if (!variant.isEmpty()) {
        button->setProperty("variant", variant);
    }
    // The panel gets the first claim on the label; only when it does not take it is
    // actionRequested emitted.
    connect(button, &QPushButton::clicked, this, [this, label] {
        if (auto* actions = dynamic_cast<DetailPanelActions*>(m_panel);
            actions && actions->takeHeadingAction(label)) {
            return;
        }
        Q_EMIT actionRequested(label);
    });
    m_actionButtons.append(button);
    return button;
}

// Returns the first action button whose text equals the label, or null when none matches.
QPushButton* ModuleDetailDialog::actionButton(const QString& label) const {
    for (QPushButton* button : m_actionButtons) {
        if (button->text() == label) {
            return button;
        }
    }
    return nullptr;
}

// Escape is consumed and turned into a close request; other keys go to the base class.
void ModuleDetailDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT closeRequested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QSize ModuleDetailDialog::sizeHint() const {
    // As tall as the whole content, so an in-page card only scrolls when the window is short.
    const int top = m_fixedTop ? m_fixedTop->sizeHint().height() : 0;
    // Width comes from the base hint. Height sums title bar, full content and footer, all of which
    // the constructor always creates except the title bar.
    return {QWidget::sizeHint().width(),
            top + m_bodyContent->sizeHint().height() + m_footer->sizeHint().height()};
}

}  // namespace xianyue::modules
