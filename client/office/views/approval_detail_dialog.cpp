/*
 * Shows one approval record read-only. The constructor builds the fixed frame: a scroll area
 * holding m_content, and the row of close, withdraw, reject and approve buttons. rebuild empties
 * m_content's layout and refills it from m_record; it runs at construction and on every setRecord.
 * The buttons only emit closeRequested or decisionRequested with a label; the owner performs the
 * decision, toggles setBusy around it and passes the new record back through setRecord. The
 * optional resolve function turns attachment addresses into clickable links.
 */
#include "client/office/views/approval_detail_dialog.h"

#include "client/ui/stat_card.h"
#include "client/ui/style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::office {
namespace {

// Any other status, including pending, falls through to Warn.
ui::Tone toneOf(const QString& status) {
    if (status == u"approved")
        return ui::Tone::Success;
    if (status == u"rejected")
        return ui::Tone::Danger;
    if (status == u"cancelled")
        return ui::Tone::Info;
    return ui::Tone::Warn;
}

// Wrapping, mouse-selectable label used for every value so long text stays readable and copyable.
QLabel* plain(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(u"sectionTitle"_s);
    return label;
}

}  // namespace

QString ApprovalDetailDialog::titleFor(const ApprovalRecord& record) {
    return u"审批详情 · "_s + record.requestNo;
}

ApprovalDetailDialog::ApprovalDetailDialog(ApprovalRecord record,
                                           std::function<QString(QString)> resolve, QWidget* parent)
    : QWidget(parent),
      m_record(std::move(record)),
      m_resolve(std::move(resolve)),
      m_close(new QPushButton(u"关闭"_s)),
      m_withdraw(new QPushButton(u"撤回"_s)),
      m_reject(new QPushButton(u"驳回"_s)),
      m_approve(new QPushButton(u"通过"_s)) {
    setObjectName(u"ApprovalDetailDialog"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_content = new QWidget(scroll);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(10);
    scroll->setWidget(m_content);
    layout->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Each button's accessible name repeats its visible text.
    for (QPushButton* button : {m_close, m_withdraw, m_reject, m_approve}) {
        button->setAccessibleName(button->text());
        buttons->addWidget(button);
    }
    m_reject->setProperty("variant", u"danger"_s);
    m_approve->setProperty("variant", u"primary"_s);
    layout->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, &ApprovalDetailDialog::closeRequested);
    connect(m_withdraw, &QPushButton::clicked, this,
            [this] { Q_EMIT decisionRequested(u"审批撤回"_s); });
    connect(m_reject, &QPushButton::clicked, this,
            [this] { Q_EMIT decisionRequested(u"审批驳回"_s); });
    connect(m_approve, &QPushButton::clicked, this,
            [this] { Q_EMIT decisionRequested(u"审批通过"_s); });
    // The first fill from the record given to the constructor.
    rebuild();
}

void ApprovalDetailDialog::setRecord(ApprovalRecord record) {
    m_record = std::move(record);
    rebuild();
}

// Close is left out, so the dialog can still be closed while a decision runs.
void ApprovalDetailDialog::setBusy(bool busy) {
    for (QPushButton* button : {m_withdraw, m_reject, m_approve})
        button->setEnabled(!busy);
}

void ApprovalDetailDialog::rebuild() {
    // The old content goes at once; its widgets are deleted from the event loop.
    while (QLayoutItem* item = m_contentLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const ApprovalRecord& record = m_record;
    auto* head = new QWidget(m_content);
    auto* headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(0, 0, 0, 0);
    auto* headText = new QVBoxLayout;
    auto* title = new QLabel(record.title, head);
    title->setObjectName(u"dialogTitle"_s);
    title->setWordWrap(true);
    headText->addWidget(title);
    // The subtitle joins type, applicant and department with " · "; empty parts are still joined,
    // leaving adjacent separators.
    headText->addWidget(plain(
        QStringList{record.typeName, record.applicant, record.department}.join(u" · "_s), head));
    headLayout->addLayout(headText, 1);
    headLayout->addWidget(
        new ui::StatusTag(approvalStatusLabel(record.status), toneOf(record.status), head), 0,
        Qt::AlignTop);
    m_contentLayout->addWidget(head);

    auto* facts = new QWidget(m_content);
    auto* grid = new QGridLayout(facts);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    // The four facts are placed two per row: index i goes to row i/2, column (i%2)*2, with its
    // value one column to the right. For example, index 3 lands in row 1, column 2, and its value
    // in column 3.
    const QList<std::pair<QString, QString>> pairs = {{u"申请编号"_s, record.requestNo},
                                                      {u"当前审批人"_s, record.approver},
                                                      {u"金额/天数"_s, approvalAmountCell(record)},
                                                      {u"提交时间"_s, record.createdAt}};
    int row = 0;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        row = int(i / 2);
        const int column = int(i % 2) * 2;
        grid->addWidget(new QLabel(pairs[i].first, facts), row, column);
        grid->addWidget(plain(pairs[i].second, facts), row, column + 1);
    }
    // After the loop row is 1 (index 3), so the description goes on row 2, spanning columns 1 to
    // 3; a remark, if any, goes on row 3.
    ++row;
    grid->addWidget(new QLabel(u"审批说明"_s, facts), row, 0);
    grid->addWidget(plain(record.description, facts), row, 1, 1, 3);
    if (!record.remark.isEmpty()) {
        ++row;
        grid->addWidget(new QLabel(u"审批意见"_s, facts), row, 0);
        grid->addWidget(plain(record.remark, facts), row, 1, 1, 3);
    }
    m_contentLayout->addWidget(facts);

    m_contentLayout->addWidget(heading(u"附件"_s, m_content));
    if (record.attachments.isEmpty())
        m_contentLayout->addWidget(plain(u"暂无附件"_s, m_content));
    for (const ApprovalAttachment& attachment : record.attachments) {
        // A link is made only when resolve is set, the stored url is non-empty and resolve returns
        // a non-empty address; otherwise the plain name is shown.
        const QString address =
            m_resolve && !attachment.url.isEmpty() ? m_resolve(attachment.url) : QString();
        auto* label = new QLabel(m_content);
        if (address.isEmpty()) {
            label->setText(attachment.name);
        } else {
            label->setTextFormat(Qt::RichText);
            // Both parts are HTML-escaped so characters in the name or address cannot break the
            // anchor markup.
            label->setText(u"<a href=\"%1\">%2</a>"_s.arg(address.toHtmlEscaped(),
                                                          attachment.name.toHtmlEscaped()));
            label->setOpenExternalLinks(true);
            label->setTextInteractionFlags(Qt::TextBrowserInteraction);
        }
        label->setAccessibleName(attachment.name);
        m_contentLayout->addWidget(label);
    }

    m_contentLayout->addWidget(heading(u"审批流转"_s, m_content));
    for (const ApprovalHistoryEntry& entry : record.history) {
        auto* step = new QFrame(m_content);
        step->setObjectName(u"timelineEntry"_s);
        // The tone is picked from the action text: containing 通过 gives success, containing 驳回
        // gives danger, anything else neutral. Each tone gets its own left-border colour below.
        const QString tone = entry.action.contains(u"通过")   ? u"success"_s
                             : entry.action.contains(u"驳回") ? u"danger"_s
                                                              : u"neutral"_s;
        step->setProperty("tone", tone);
        const QString colour = tone == u"success"_s  ? u"#16a34a"_s
                               : tone == u"danger"_s ? u"#dc2626"_s
                                                     : u"#94a3b8"_s;
        // The selector is scoped by object name, so the border applies only to this frame.
        step->setStyleSheet(u"#timelineEntry { border-left: 3px solid %1; }"_s.arg(colour));
        auto* stepLayout = new QVBoxLayout(step);
        stepLayout->setContentsMargins(12, 4, 0, 4);
        stepLayout->addWidget(plain(entry.time, step));
        stepLayout->addWidget(plain(entry.actor + u" "_s + entry.action, step));
        if (!entry.remark.isEmpty())
            stepLayout->addWidget(plain(entry.remark, step));
        m_contentLayout->addWidget(step);
    }
    m_contentLayout->addStretch(1);

    // The decision buttons appear only for a pending record; close is always shown.
    const bool pending = record.isPending();
    for (QPushButton* button : {m_withdraw, m_reject, m_approve})
        button->setVisible(pending);
}

QStringList ApprovalDetailDialog::shownTexts() const {
    QStringList texts;
    // Labels from the previous rebuild were hidden before deleteLater, so isVisibleTo skips them
    // while they still exist as children. A link label contributes its HTML text.
    for (const QLabel* label : m_content->findChildren<QLabel*>()) {
        if (label->isVisibleTo(m_content) && !label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

}  // namespace xianyue::office
