/*
 * The detail panel for one finance row: rebuild() lays out a hero card, four key figures, a
 * two-column grid of the filled-in fields and a short processing record inside a scroll area. For
 * financial records only, loadRecord() fetches the full record through the gateway, and
 * showRecordState() drives the print button, retry link and state label from m_loading,
 * m_recordError and m_record. printVoucher() asks the user through m_runPrintDialog, then
 * printVoucherTo() sets up the printer and hands the record, turned into a sheet, to
 * paintVoucherSheet(), which draws in millimetres converted to device dots. setRow() swaps the
 * row, drops the fetched record and runs rebuild() then loadRecord() again.
 */
#include "client/finance/views/finance_detail_dialog.h"

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/money.h"
#include "client/core/window/window_context.h"
#include "client/finance/finance_gateway.h"
#include "client/ui/stat_card.h"
#include "client/ui/style.h"
#include "client/ui/toast.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::finance {
namespace {

// Whitespace-only text counts as empty and becomes "-"; other text is returned trimmed.
QString orDash(const QString& text) {
    return text.trimmed().isEmpty() ? u"-"_s : text.trimmed();
}

// Goes through whole fen before formatting; when fenFromYuan yields no value, zero is shown
// instead.
QString moneyText(double amount) {
    return core::formatFullWidthYuan(core::fenFromYuan(amount).value_or(0));
}

// Every label wraps and can be selected by mouse; the object name is set only when given, so
// stylesheet selectors apply only to named labels.
QLabel* label(const QString& text, QWidget* parent, const QString& objectName = QString()) {
    auto* shown = new QLabel(text, parent);
    shown->setWordWrap(true);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!objectName.isEmpty())
        shown->setObjectName(objectName);
    return shown;
}

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(u"card"_s);
    return frame;
}

// Payable bills and invoices get fixed labels; every other kind falls back to recordTypeLabel of
// the row's type.
QString typeLabel(const FinanceRow& row) {
    if (row.kind == RowKind::PayableBill)
        return u"应付"_s;
    if (row.kind == RowKind::Invoice)
        return u"发票"_s;
    return recordTypeLabel(row.type);
}

// The default for m_runPrintDialog: runs a modal print dialog and reports true only when the user
// accepts.
bool defaultPrintDialog(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(u"打印收支凭证"_s);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

// The state row and footer widgets are created before rebuild() is called, because rebuild() sets
// the visibility of m_paper and m_print and ends in showRecordState(), which reads m_print,
// m_retry and m_recordState.
FinanceDetailDialog::FinanceDetailDialog(core::WindowContext& context, FinanceRow row,
                                         bool ownHeader, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_gateway(makeFinanceGateway(context)),
      m_row(std::move(row)),
      m_runPrintDialog(&defaultPrintDialog) {
    setObjectName(u"FinanceDetailDialog"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    // With ownHeader, the × button and the footer's close button both emit closeRequested; without
    // it, only the footer button does.
    if (ownHeader) {
        auto* header = new QHBoxLayout;
        header->addWidget(label(u"财务详情"_s, this, u"pageTitle"_s), 1);
        auto* closeX = new QPushButton(u"×"_s, this);
        closeX->setAccessibleName(u"关闭财务详情"_s);
        closeX->setToolTip(u"关闭财务详情"_s);
        closeX->setFixedWidth(36);
        connect(closeX, &QPushButton::clicked, this, &FinanceDetailDialog::closeRequested);
        header->addWidget(closeX);
        layout->addLayout(header);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setAccessibleName(u"财务详情内容"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // Only m_bodyLayout is cleared and refilled by rebuild(); the header, state row and footer
    // stay for the dialog's lifetime.
    m_body = new QWidget(scroll);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(12);
    scroll->setWidget(m_body);
    layout->addWidget(scroll, 1);

    auto* state = new QHBoxLayout;
    m_recordState = label(QString(), this, u"hint"_s);
    m_retry = new QPushButton(u"重试"_s, this);
    m_retry->setAccessibleName(u"重试"_s);
    m_retry->setProperty("variant", u"link"_s);
    // The task returned by loadRecord() is not awaited here; the coroutine carries on by itself.
    connect(m_retry, &QPushButton::clicked, this, [this] { loadRecord(); });
    state->addWidget(m_recordState, 1);
    state->addWidget(m_retry);
    layout->addLayout(state);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    m_paper = new QComboBox(this);
    // The item data "a4" and "a5" is what paper() reads back.
    m_paper->addItem(u"A4（横向）"_s, u"a4"_s);
    m_paper->addItem(u"A5（横向）"_s, u"a5"_s);
    m_paper->setAccessibleName(u"纸张"_s);
    m_print = new QPushButton(u"打印收支凭证"_s, this);
    m_print->setAccessibleName(u"打印收支凭证"_s);
    m_print->setProperty("variant", u"primary"_s);
    connect(m_print, &QPushButton::clicked, this, [this] { printVoucher(); });
    m_close = new QPushButton(u"关闭"_s, this);
    m_close->setAccessibleName(u"关闭"_s);
    connect(m_close, &QPushButton::clicked, this, &FinanceDetailDialog::closeRequested);
    footer->addWidget(m_close);
    footer->addWidget(m_paper);
    footer->addWidget(m_print);
    layout->addLayout(footer);
    rebuild();
    loadRecord();
}

FinanceDetailDialog::~FinanceDetailDialog() = default;

// Clearing m_record keeps printing disabled until the new row's record arrives; loadRecord() bumps
// the ticket, so a fetch still running for the old row is ignored.
void FinanceDetailDialog::setRow(FinanceRow row) {
    m_row = std::move(row);
    m_record = {};
    rebuild();
    loadRecord();
}

VoucherPaper FinanceDetailDialog::paper() const {
    // Any data other than "a5" maps to A4.
    return m_paper->currentData().toString() == u"a5" ? VoucherPaper::A5 : VoucherPaper::A4;
}

void FinanceDetailDialog::rebuild() {
    // Repeated takeAt(0) empties the body; widgets are released with deleteLater, so ones still in
    // use by the current event survive until it returns.
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const FinanceRow& row = m_row;

    // Hero: the letter, the title with its status, the id, the type and category.
    QFrame* hero = card(m_body);
    auto* heroLayout = new QHBoxLayout(hero);
    heroLayout->setContentsMargins(16, 14, 16, 14);
    auto* letter = new QLabel(u"财"_s, hero);
    letter->setObjectName(u"financeHeroLetter"_s);
    letter->setAlignment(Qt::AlignCenter);
    letter->setFixedSize(48, 48);
    // The radius is half the 48-pixel size, which draws the letter in a circle.
    letter->setStyleSheet(
        u"background:#e8f0fe;color:#1d4ed8;border-radius:24px;"
        u"font-size:22px;font-weight:600;"_s);
    heroLayout->addWidget(letter, 0, Qt::AlignTop);
    auto* heroText = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(label(orDash(row.title), hero, u"sectionTitle"_s), 1);
    titleRow->addWidget(
        new ui::StatusTag(statusLabel(row.status), ui::toneFromName(row.tone), hero));
    heroText->addLayout(titleRow);
    heroText->addWidget(label(row.id, hero, u"hint"_s));
    // The line reads the type label alone, or the type label and the trimmed category joined by "
    // · " when a category is set.
    QStringList kinds{typeLabel(row)};
    if (!row.category.trimmed().isEmpty())
        kinds.append(row.category.trimmed());
    heroText->addWidget(label(kinds.join(u" · "_s), hero));
    heroLayout->addLayout(heroText, 1);
    m_bodyLayout->addWidget(hero);

    // Four key figures.
    auto* figures = new QHBoxLayout;
    const QList<QPair<QString, QString>> keyFigures = {
        {u"本次金额"_s, moneyText(row.amount)},
        {u"业务日期"_s, orDash(row.date)},
        {u"财务分类"_s, orDash(row.category)},
        {u"支付方式"_s, orDash(paymentMethodText(row.paymentMethod))}};
    for (const auto& [name, value] : keyFigures) {
        QFrame* figure = card(m_body);
        auto* figureLayout = new QVBoxLayout(figure);
        figureLayout->setContentsMargins(12, 10, 12, 10);
        figureLayout->addWidget(label(name, figure, u"hint"_s));
        figureLayout->addWidget(label(value, figure, u"groupTitle"_s));
        figures->addWidget(figure, 1);
    }
    m_bodyLayout->addLayout(figures);

    // The document's fields that carry a value.
    QFrame* info = card(m_body);
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(16, 12, 16, 12);
    infoLayout->addWidget(label(u"单据信息"_s, info, u"groupTitle"_s));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    // The customer name wins over the counterparty name; an empty status maps to empty text so the
    // loop below skips it.
    const QList<QPair<QString, QString>> fields = {
        {u"单据编号"_s, row.id},
        {u"业务日期"_s, row.date},
        {u"状态"_s, row.status.isEmpty() ? QString() : statusLabel(row.status)},
        {u"项目 / 线路"_s, row.projectName},
        {u"关联团期"_s, row.departureName},
        {u"关联订单 / 单据"_s, row.orderNo},
        {u"客户 / 对手方"_s, row.customerName.isEmpty() ? row.counterpartyName : row.customerName},
        {u"门店"_s, row.storeName},
        {u"提交人"_s, row.submitterName},
        {u"负责员工"_s, row.employeeName},
        {u"操作员"_s, row.operatorName},
        {u"财务分类"_s, row.category},
        {u"支付方式"_s, paymentMethodText(row.paymentMethod)},
        {u"票号 / 凭证号"_s, row.ticketNo},
        {u"经办 / 负责人"_s, row.owner},
        {u"说明"_s, row.remark}};
    // shown counts only the fields actually placed, so empty fields leave no holes: the fifth
    // placed field (shown = 4) lands in grid row 2, label in column 0 and value in column 1, and
    // the sixth goes to columns 2 and 3.
    int shown = 0;
    for (const auto& [name, value] : fields) {
        if (value.trimmed().isEmpty())
            continue;
        const int gridRow = shown / 2;
        const int column = (shown % 2) * 2;
        grid->addWidget(label(name, info, u"hint"_s), gridRow, column, Qt::AlignTop);
        grid->addWidget(label(value.trimmed(), info), gridRow, column + 1, Qt::AlignTop);
        ++shown;
    }
    // Only the value columns 1 and 3 stretch, so the label columns stay as narrow as their text.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    infoLayout->addLayout(grid);
    m_bodyLayout->addWidget(info);

    // The processing record.
    QFrame* history = card(m_body);
    auto* historyLayout = new QVBoxLayout(history);
    historyLayout->setContentsMargins(16, 12, 16, 12);
    historyLayout->addWidget(label(u"处理记录"_s, history, u"groupTitle"_s));
    // The second step reads the status label followed by the trimmed remark, when there is one.
    QStringList state{statusLabel(row.status)};
    if (!row.remark.trimmed().isEmpty())
        state.append(row.remark.trimmed());
    const QList<QPair<QString, QString>> steps = {
        {u"业务登记"_s, orDash(row.date) + u" · 已生成财务单据"_s},
        {u"财务状态"_s, state.join(u" · "_s)}};
    for (const auto& [name, value] : steps) {
        auto* line = new QHBoxLayout;
        auto* stepName = label(name, history, u"hint"_s);
        stepName->setMinimumWidth(72);
        line->addWidget(stepName);
        line->addWidget(label(value, history), 1);
        historyLayout->addLayout(line);
    }
    m_bodyLayout->addWidget(history);
    m_bodyLayout->addStretch(1);

    // The paper choice and print button exist only for financial records, matching the rows
    // loadRecord() fetches for.
    const bool record = row.kind == RowKind::FinancialRecord;
    m_paper->setVisible(record);
    m_print->setVisible(record);
    showRecordState();
}

QString FinanceDetailDialog::recordStateText() const {
    return m_recordState->text();
}

// Print is enabled only for a financial record that has finished loading with a non-empty record;
// retry shows only after a failure; the state label shows while loading or while an error is held.
void FinanceDetailDialog::showRecordState() {
    const bool record = m_row.kind == RowKind::FinancialRecord;
    m_print->setEnabled(record && !m_loading && !m_record.isEmpty());
    m_print->setText(m_loading ? u"凭证数据加载中…"_s : u"打印收支凭证"_s);
    m_print->setAccessibleName(m_print->text());
    m_retry->setVisible(record && !m_loading && !m_recordError.isEmpty());
    m_recordState->setVisible(record && (m_loading || !m_recordError.isEmpty()));
    m_recordState->setText(m_loading ? u"正在读取凭证数据…"_s : m_recordError);
}

// Returns at once for rows that are not financial records or have no id, leaving the loading state
// and the signal untouched.
QCoro::Task<void> FinanceDetailDialog::loadRecord() {
    if (m_row.kind != RowKind::FinancialRecord || m_row.id.isEmpty())
        co_return;
    // The QPointer detects the widget being destroyed while the call is suspended, so no member is
    // touched afterwards.
    const QPointer<FinanceDetailDialog> self(this);
    // Each call bumps the counter: if setRow() starts fetch 4 while fetch 3 is pending, fetch 3
    // returns with ticket 3 ≠ 4 and changes nothing, and m_loading stays true until fetch 4 ends.
    const quint64 ticket = ++m_fetchCounter;
    // The id is copied so that the answer is checked against the id that was requested, even if
    // m_row changes in the meantime.
    const QString rowId = m_row.id;
    m_loading = true;
    m_recordError.clear();
    showRecordState();
    FinanceGateway& gateway = *m_gateway;
    QJsonObject record;
    QString failure;
    try {
        const QJsonObject payload{{u"recordID"_s, rowId}};
        const QJsonValue answer = co_await gateway.call(u"get-financial-record"_s, payload);
        record = answer.toObject();
        const QString recordId = record.value(u"record_id"_s).toString();
        // A record whose record_id differs from the requested id is treated as a failure; a record
        // with no record_id is accepted.
        if (!recordId.isEmpty() && recordId != rowId)
            failure = u"财务记录详情与当前单据不一致"_s;
    } catch (const core::ApiRequestError& error) {
        failure = u"凭证数据加载失败："_s +
                  (error.message().trimmed().isEmpty() ? u"无法获取凭证数据"_s : error.message());
    }
    // Only the latest fetch counts.
    if (!self || ticket != m_fetchCounter)
        co_return;
    m_loading = false;
    m_recordError = failure;
    // A failure also clears the record, so a stale voucher can never be printed after an error.
    m_record = failure.isEmpty() ? record : QJsonObject();
    showRecordState();
    // Emitted only when the latest fetch completes, whether it succeeded or failed.
    Q_EMIT recordLoadFinished();
}

void FinanceDetailDialog::printVoucher() {
    if (m_record.isEmpty())
        return;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Without a valid system printer, output switches to PDF so the dialog can still print to a
    // file.
    if (!printer->isValid() && printer->outputFormat() == QPrinter::NativeFormat) {
        // No system printer: the dialog still offers printing to a file.
        printer->setOutputFormat(QPrinter::PdfFormat);
    }
    printer->setDocName(u"收支凭证-"_s + m_row.id);
    // m_runPrintDialog is a replaceable callable; when it is empty, the user gets a warning and
    // nothing is printed.
    if (!m_runPrintDialog) {
        ui::toastWarning(this, u"无法打开打印界面，请检查系统打印设置后重试"_s);
        return;
    }
    const VoucherPaper chosen = paper();
    // The chosen paper and landscape orientation are set before the dialog opens, so it starts
    // with them.
    printer->setPageSize(QPageSize(chosen == VoucherPaper::A5 ? QPageSize::A5 : QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Landscape);
    // Cancelling the dialog returns quietly, without a warning.
    if (!m_runPrintDialog(*printer, this))
        return;
    if (!printVoucherTo(*printer))
        ui::toastWarning(this, u"无法打开打印界面，请检查系统打印设置后重试"_s);
}

bool FinanceDetailDialog::printVoucherTo(QPrinter& printer) {
    if (m_record.isEmpty())
        return false;
    // Page size and orientation are applied again from the combo box, so they override any size
    // picked in the dialog; full page with zero margins puts the layout's millimetres at the sheet
    // edge.
    const VoucherLayout layout = voucherLayout(paper());
    printer.setPageSize(QPageSize(paper() == VoucherPaper::A5 ? QPageSize::A5 : QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Dots per millimetre come from the printer's dots per inch: at 600 dpi that is 600 / 25.4 ≈
    // 23.62.
    const double dotsPerMm = printer.resolution() / 25.4;
    // The sheet is built from the fetched record and the current time, which feeds the
    // printed-time line.
    paintVoucherSheet(painter, buildVoucherSheet(m_record, core::currentDateTime()), layout,
                      dotsPerMm);
    // Success here depends on painter.end() as well, so a failure to finish the page also leads to
    // the warning in printVoucher().
    return painter.end();
}

// Every layout value is in millimetres and is converted to dots through mm(); drawing runs top to
// bottom, with y advancing past each block, inside a box of the layout's minimum height.
void paintVoucherSheet(QPainter& painter, const VoucherSheet& sheet, const VoucherLayout& layout,
                       double dotsPerMm) {
    const auto mm = [dotsPerMm](double value) { return value * dotsPerMm; };
    const QRectF box(mm(layout.left), mm(layout.top), mm(layout.width), mm(layout.minHeight));
    const QColor ink(0x11, 0x18, 0x27);
    const QColor muted(0x5b, 0x66, 0x78);
    const QColor rule(0x9c, 0xa3, 0xaf);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(rule, mm(0.3)));
    painter.drawRect(box);
    // Type sizes follow the sheet: A5 keeps the A4 proportions.
    const double scale = layout.width / 260.0;
    // A point is 0.3528 mm, so 20 pt at scale 1.0 is about 7.06 mm, or about 167 pixels at 23.62
    // dots per mm; the size never drops below 1 pixel.
    const auto font = [&](double pointsAtA4, bool bold) {
        QFont chosen = painter.font();
        chosen.setPixelSize(std::max(1, int(std::lround(mm(pointsAtA4 * 0.3528 * scale)))));
        chosen.setBold(bold);
        return chosen;
    };
    const double pad = mm(8 * scale);
    double y = box.top() + pad;
    const double innerLeft = box.left() + pad;
    const double innerWidth = box.width() - 2 * pad;

    painter.setPen(ink);
    painter.setFont(font(20, true));
    const double headingHeight = mm(10 * scale);
    // The heading and the number line share one rectangle: the heading centred, the number
    // right-aligned on the same line.
    painter.drawText(QRectF(innerLeft, y, innerWidth, headingHeight), Qt::AlignCenter,
                     sheet.heading);
    painter.setFont(font(9, false));
    painter.setPen(muted);
    painter.drawText(QRectF(innerLeft, y, innerWidth, headingHeight),
                     Qt::AlignRight | Qt::AlignVCenter, sheet.numberLine);
    y += headingHeight + mm(3 * scale);

    // The amount block.
    const double amountHeight = mm(12 * scale);
    painter.setPen(QPen(rule, mm(0.2)));
    painter.drawRect(QRectF(innerLeft, y, innerWidth, amountHeight));
    painter.setPen(ink);
    painter.setFont(font(11, false));
    painter.drawText(QRectF(innerLeft + mm(4 * scale), y, innerWidth / 2, amountHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, sheet.amountLabel);
    painter.setFont(font(16, true));
    // The amount label sits left and the signed amount right within the same bordered block.
    painter.drawText(QRectF(innerLeft, y, innerWidth - mm(4 * scale), amountHeight),
                     Qt::AlignRight | Qt::AlignVCenter, sheet.signedAmount);
    y += amountHeight + mm(3 * scale);

    // The fields, two pairs to a line.
    const double lineHeight = mm(7.5 * scale);
    // A label cell of 14% and a value cell of 36% make each pair half the inner width, so two
    // pairs fill a line.
    const double labelWidth = innerWidth * 0.14;
    const double valueWidth = innerWidth * 0.36;
    painter.setFont(font(9.5, false));
    for (int i = 0; i < sheet.fields.size(); ++i) {
        const int column = i % 2;
        const double x = innerLeft + column * (labelWidth + valueWidth);
        const QRectF labelCell(x, y, labelWidth, lineHeight);
        const QRectF valueCell(x + labelWidth, y, valueWidth, lineHeight);
        painter.setPen(QPen(rule, mm(0.15)));
        painter.drawRect(labelCell);
        painter.drawRect(valueCell);
        painter.setPen(muted);
        painter.drawText(labelCell.adjusted(mm(1.5), 0, -mm(1.5), 0),
                         Qt::AlignLeft | Qt::AlignVCenter, sheet.fields.at(i).label);
        painter.setPen(ink);
        // Values are elided on the right to fit the cell less its 3 mm of padding; labels are not
        // elided.
        const QString value = painter.fontMetrics().elidedText(
            sheet.fields.at(i).value, Qt::ElideRight, int(valueCell.width() - mm(3)));
        painter.drawText(valueCell.adjusted(mm(1.5), 0, -mm(1.5), 0),
                         Qt::AlignLeft | Qt::AlignVCenter, value);
        // y moves down after the right-hand pair or after the last field, so five fields take
        // three lines, the last with its right half empty.
        if (column == 1 || i == sheet.fields.size() - 1)
            y += lineHeight;
    }
    y += mm(2 * scale);

    // The summary.
    const double summaryHeight = mm(16 * scale);
    const QRectF summaryLabel(innerLeft, y, labelWidth, summaryHeight);
    const QRectF summaryText(innerLeft + labelWidth, y, innerWidth - labelWidth, summaryHeight);
    painter.setPen(QPen(rule, mm(0.15)));
    painter.drawRect(summaryLabel);
    painter.drawRect(summaryText);
    painter.setPen(muted);
    painter.drawText(summaryLabel.adjusted(mm(1.5), 0, -mm(1.5), 0),
                     Qt::AlignLeft | Qt::AlignVCenter, u"摘要说明"_s);
    painter.setPen(ink);
    // The summary wraps inside a fixed 16 mm (scaled) cell, set in by 1.5 mm at the sides and 1 mm
    // at top and bottom.
    painter.drawText(summaryText.adjusted(mm(1.5), mm(1), -mm(1.5), -mm(1)),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, sheet.summary);
    y += summaryHeight + mm(4 * scale);

    // Signatures, then the print time.
    const double third = innerWidth / 3;
    painter.setFont(font(9.5, false));
    painter.drawText(QRectF(innerLeft, y, third, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     sheet.handlerLine);
    painter.drawText(QRectF(innerLeft + third, y, third, lineHeight), Qt::AlignCenter,
                     sheet.auditorLine);
    painter.drawText(QRectF(innerLeft + 2 * third, y, third, lineHeight),
                     Qt::AlignRight | Qt::AlignVCenter, sheet.createdLine);
    y += lineHeight;
    painter.setPen(muted);
    painter.setFont(font(8, false));
    // The printed-time line sits at the bottom inside the box padding, or directly below the
    // signatures when the content has already passed that point.
    painter.drawText(
        QRectF(innerLeft, std::max(y, box.bottom() - pad - lineHeight), innerWidth, lineHeight),
        Qt::AlignRight | Qt::AlignVCenter, sheet.printedLine);
    // Restores the pen, font and render hints saved at the start, so the caller's painter state is
    // unchanged.
    painter.restore();
}

}  // namespace xianyue::finance
