/*
 * Builds the employee import form and the two places that host it. The form keeps the chosen
 * file's name and bytes and sends them through its Runner, first as a "preview" and then as an
 * "import". It shows the preview's counts, rows and issues in a label and two tables, while m_busy
 * and m_lastPreview decide which buttons are enabled. Inside the page, EmployeeImportDialog loads
 * the active stores and gives the form runInPage, which calls EnterpriseStore directly. In a
 * separate window, EmployeeImportWindowView builds the form from the window payload, and
 * runThroughMainWindow relays each call to the main window as base64 text and turns the reply into
 * an ImportOutcome.
 */
#include "client/enterprise/views/employee_import_dialog.h"

#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/window/window_context.h"
#include "client/enterprise/employee_record.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/select_inputs.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::enterprise {
namespace json = core::json;

namespace {

// Builds a read-only results table that selects whole rows and has one column per header. It
// starts hidden with zero rows; showPreview sizes it and shows it only when there is data. The
// name is used as both the object name and the accessible name.
QTableWidget* makeTable(const QStringList& headers, const QString& name, QWidget* parent) {
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(name);
    table->setAccessibleName(name);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setMaximumHeight(260);
    table->hide();
    return table;
}

// Each call installs a new item. The table owns it and replaces any item already in that cell, so
// refilling the table after a second preview does not pile up items.
void setCell(QTableWidget* table, int row, int column, const QString& text) {
    table->setItem(row, column, new QTableWidgetItem(text));
}

// When json::toText yields nothing, the cell gets an empty string instead of failing, so a preview
// row with absent fields still fills every column.
QString textOf(const QJsonValue& value) {
    return json::toText(value).value_or(QString());
}

}  // namespace

// Only the suffix is checked, ignoring case: "staff.XLSX" passes, while "staff.xls" fails. The
// main window's relay handler applies this same test to the name it receives.
bool isImportFileName(const QString& fileName) {
    return fileName.endsWith(u".xlsx"_s, Qt::CaseInsensitive);
}

// No file always refuses. With a file, import is allowed when there is no preview yet (runImport
// then runs one first) or when the preview's errors count is zero. An errors field that
// json::toInteger cannot read counts as zero. Example: {errors: 2} gives false, {} gives true.
bool importAllowed(bool hasFile, const std::optional<QJsonObject>& preview) {
    if (!hasFile)
        return false;
    return !preview || json::toInteger(preview->value(u"errors")).value_or(0) == 0;
}

// inWindow picks between the standalone layout (margins, a title and an extra note) and the
// embedded layout (no margins, a longer guide text). The runner is the form's only route to the
// service; the form never calls a store itself.
EmployeeImportForm::EmployeeImportForm(bool inWindow, QList<NamedOption> stores,
                                       QString defaultStoreId, Runner runner, QWidget* parent)
    : QWidget(parent), m_runner(std::move(runner)) {
    setObjectName(u"EmployeeImportForm"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inWindow ? 24 : 0, inWindow ? 20 : 0, inWindow ? 24 : 0,
                               inWindow ? 20 : 0);
    layout->setSpacing(12);
    if (inWindow) {
        auto* title = new QLabel(u"导入员工"_s, this);
        title->setStyleSheet(u"font-size: 18px; font-weight: 600;"_s);
        layout->addWidget(title);
        auto* note = new QLabel(
            u"文件会先在主窗口提交后端预校验，通过后才会写入员工、账号和门店归属数据。"_s, this);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    auto* guide = new QLabel(u"选择员工 XLSX 文件"_s, this);
    guide->setStyleSheet(u"font-weight: 600;"_s);
    layout->addWidget(guide);
    auto* guideText = new QLabel(
        inWindow
            ? u"请使用后端生成的员工导入模板。"_s
            : u"使用后端员工导入模板。文件会先提交后端预校验，导入成功后才会写入员工、账号和门店归属数据。"_s,
        this);
    guideText->setWordWrap(true);
    layout->addWidget(guideText);

    auto* fileRow = new QHBoxLayout;
    m_choose = new QPushButton(u"选择 XLSX 文件"_s, this);
    m_choose->setAccessibleName(u"选择 XLSX 文件"_s);
    fileRow->addWidget(m_choose);
    m_file = new QLabel(this);
    m_file->setObjectName(u"importFileName"_s);
    fileRow->addWidget(m_file, 1);
    layout->addLayout(fileRow);
    // Cancelling the picker returns an empty path and leaves the current file as it was. Even with
    // the picker's filter, chooseFile still checks the suffix, size and readability.
    connect(m_choose, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, m_choose->text(), QString(),
                                                          u"Excel 文件 (*.xlsx)"_s);
        if (!path.isEmpty())
            chooseFile(path);
    });

    auto* storeRow = new QHBoxLayout;
    auto* storeLabel = new QLabel(u"默认导入门店"_s, this);
    storeRow->addWidget(storeLabel);
    m_store = new ui::SelectInput(this);
    m_store->setAccessibleName(u"默认导入门店"_s);
    m_store->setPlaceholder(u"文件未填写门店时使用此门店"_s);
    m_store->setMinimumWidth(240);
    storeLabel->setBuddy(m_store);
    storeRow->addWidget(m_store);
    storeRow->addStretch(1);
    layout->addLayout(storeRow);
    // Runs once m_store exists: it fills the select and then applies the default store id.
    setStores(stores, defaultStoreId);

    // The result label and both tables stay hidden until a preview or an import fills them.
    m_result = new QLabel(this);
    m_result->setObjectName(u"importResult"_s);
    m_result->setWordWrap(true);
    m_result->hide();
    layout->addWidget(m_result);
    m_rows = makeTable({u"源行号"_s, u"工号"_s, u"姓名"_s, u"主门店"_s, u"校验结果"_s},
                       u"预校验结果"_s, this);
    layout->addWidget(m_rows);
    m_issues = makeTable({u"源行号"_s, u"字段"_s, u"问题"_s}, u"预校验问题"_s, this);
    layout->addWidget(m_issues);
    layout->addStretch(1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    m_close = new QPushButton(u"关闭"_s, this);
    m_preview = new QPushButton(u"预校验"_s, this);
    m_import = new QPushButton(u"开始导入"_s, this);
    m_import->setProperty("variant", u"primary"_s);
    for (QPushButton* button : {m_close, m_preview, m_import}) {
        button->setAccessibleName(button->text());
        button->setAutoDefault(false);
        footer->addWidget(button);
    }
    layout->addLayout(footer);
    // Closing is only a signal. The host decides whether that rejects a dialog or closes a window.
    connect(m_close, &QPushButton::clicked, this, &EmployeeImportForm::closeRequested);
    connect(m_preview, &QPushButton::clicked, this, [this] { preview(); });
    connect(m_import, &QPushButton::clicked, this, [this] { runImport(); });
    // Sets the starting state: with no file the import button is disabled, while preview and
    // choose are enabled.
    updateButtons();
}

// Options are labelled by store name and valued by store id. The default id is applied after the
// options are in place.
void EmployeeImportForm::setStores(const QList<NamedOption>& stores,
                                   const QString& defaultStoreId) {
    QList<ui::SelectOption> options;
    for (const NamedOption& store : stores)
        options.append({store.name, store.id});
    m_store->setOptions(options);
    m_store->setValue(defaultStoreId);
}

// Checks in order: suffix, then size, then opening the file. Each refusal shows one toast and
// leaves the previous file and preview unchanged. QFile::size works before open, so an oversized
// file is refused without being read. Example: a 12 MB file has 12582912 bytes, which is more than
// 10485760, so the result is a warning and false.
bool EmployeeImportForm::chooseFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    if (!isImportFileName(name)) {
        ui::toastWarning(this, u"员工导入仅支持后端模板生成的 XLSX 文件"_s);
        return false;
    }
    QFile file(path);
    if (file.size() > kMaxImportFileBytes) {
        ui::toastWarning(this, u"导入文件不能超过 10MB"_s);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        ui::toastError(this, u"读取导入文件失败"_s);
        return false;
    }
    // readAll loads the whole file into memory. These bytes are what every later preview and
    // import sends.
    setFile(name, file.readAll());
    return true;
}

// Any new file discards the last preview, so an earlier verdict can never allow importing
// different content.
void EmployeeImportForm::setFile(const QString& fileName, const QByteArray& content) {
    m_fileName = fileName;
    m_content = content;
    m_file->setText(u"已选择："_s + fileName);
    clearResult();
}

// Resetting m_lastPreview is what makes the next runImport go through a fresh preview first.
void EmployeeImportForm::clearResult() {
    m_lastPreview.reset();
    m_result->hide();
    m_rows->hide();
    m_issues->hide();
    updateButtons();
}

// While a runner call is in flight, preview, import and choose are disabled, so calls cannot
// overlap. The close button is never touched here and stays enabled.
void EmployeeImportForm::updateButtons() {
    m_preview->setEnabled(!m_busy);
    m_import->setEnabled(!m_busy && importAllowed(!m_fileName.isEmpty(), m_lastPreview));
    m_choose->setEnabled(!m_busy);
}

// Read when the call is made, so the request uses the store selected at the moment the button is
// pressed.
ImportUpload EmployeeImportForm::upload() const {
    return {m_fileName, m_content, m_store->value()};
}

// Stores the preview first, so the final updateButtons judges import against it. The total, valid
// and errors counts fill the summary, shown amber when errors > 0 and green otherwise.
void EmployeeImportForm::showPreview(const QJsonObject& preview) {
    m_lastPreview = preview;
    const qint64 total = json::toInteger(preview.value(u"total")).value_or(0);
    const qint64 valid = json::toInteger(preview.value(u"valid")).value_or(0);
    const qint64 errors = json::toInteger(preview.value(u"errors")).value_or(0);
    m_result->setText(
        u"预校验：共 %1 行，有效 %2 行，错误 %3 行"_s.arg(total).arg(valid).arg(errors));
    m_result->setStyleSheet(errors > 0 ? u"color: #b26a00;"_s : u"color: #1f7a3a;"_s);
    m_result->show();
    const QJsonArray rows = json::toArray(preview.value(u"rows"));
    // setRowCount drops any rows past the new count, so a shorter second preview leaves no stale
    // lines.
    m_rows->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject row = json::toObject(rows.at(i));
        QStringList problems;
        for (const QJsonValue problem : json::toArray(row.value(u"errors")))
            problems.append(problem.toString());
        // The status column says pass when "valid" is set. Otherwise it joins the row's error
        // strings with a full-width semicolon, or shows a plain failure when the list is empty.
        // Example: errors ["a","b"] gives "a；b".
        const bool passed = json::isSet(row.value(u"valid"));
        setCell(m_rows, i, 0, textOf(row.value(u"row")));
        setCell(m_rows, i, 1, textOf(row.value(u"employee_no")));
        setCell(m_rows, i, 2, textOf(row.value(u"name")));
        setCell(m_rows, i, 3, textOf(row.value(u"primary_store_name")));
        setCell(m_rows, i, 4,
                passed ? u"通过"_s : (problems.isEmpty() ? u"不通过"_s : problems.join(u"；"_s)));
    }
    m_rows->setVisible(!rows.isEmpty());
    const QJsonArray issues = json::toArray(preview.value(u"issues"));
    m_issues->setRowCount(int(issues.size()));
    for (int i = 0; i < issues.size(); ++i) {
        const QJsonObject issue = json::toObject(issues.at(i));
        setCell(m_issues, i, 0, textOf(issue.value(u"row")));
        setCell(m_issues, i, 1, textOf(issue.value(u"field")));
        setCell(m_issues, i, 2, textOf(issue.value(u"message")));
    }
    m_issues->setVisible(!issues.isEmpty());
    updateButtons();
}

// The QPointer is taken before any await so that, after resuming, the code can tell whether the
// form was destroyed in the meantime. A click while busy returns at once, and with no file a
// warning is shown instead of calling the runner.
QCoro::Task<void> EmployeeImportForm::preview() {
    const QPointer<EmployeeImportForm> self(this);
    if (m_busy)
        co_return;
    if (m_fileName.isEmpty()) {
        ui::toastWarning(this, u"请先选择员工 XLSX 文件"_s);
        co_return;
    }
    m_busy = true;
    updateButtons();
    const ImportOutcome outcome = co_await m_runner(u"preview"_s, upload());
    // If the form is gone, return without touching m_busy or any widget.
    if (!self)
        co_return;
    m_busy = false;
    // On failure the previous m_lastPreview is kept. The runner's message is shown, or a generic
    // one when it is empty.
    if (!outcome.ok) {
        updateButtons();
        ui::toastError(this, outcome.message.isEmpty() ? u"员工导入预校验失败"_s : outcome.message);
        co_return;
    }
    showPreview(outcome.preview);
    // A preview with errors gives a warning with the count. A clean one gives a success toast with
    // the valid count.
    const qint64 errors = json::toInteger(outcome.preview.value(u"errors")).value_or(0);
    if (errors > 0)
        ui::toastWarning(this, u"预校验发现 %1 个问题"_s.arg(errors));
    else
        ui::toastSuccess(this, u"预校验通过，共 %1 条员工记录"_s.arg(
                                   json::toInteger(outcome.preview.value(u"valid")).value_or(0)));
}

// With no preview yet, it awaits preview() first. If that failed (still no m_lastPreview) or the
// form died, it stops quietly, because preview already showed a toast. preview clears m_busy
// before it returns, which lets this method set m_busy again for the import call.
QCoro::Task<void> EmployeeImportForm::runImport() {
    const QPointer<EmployeeImportForm> self(this);
    if (m_busy || m_fileName.isEmpty())
        co_return;
    if (!m_lastPreview) {
        co_await preview();
        if (!self || !m_lastPreview)
            co_return;
    }
    // A preview that reports errors blocks the import, even though the button is already disabled
    // in that state.
    if (!importAllowed(true, m_lastPreview)) {
        ui::toastWarning(this, u"请先处理预校验错误"_s);
        co_return;
    }
    m_busy = true;
    updateButtons();
    const ImportOutcome outcome = co_await m_runner(u"import"_s, upload());
    if (!self)
        co_return;
    m_busy = false;
    updateButtons();
    if (!outcome.ok) {
        ui::toastError(this, outcome.message.isEmpty() ? u"员工导入失败"_s : outcome.message);
        co_return;
    }
    // An empty service message yields a generated text with the imported count, and only in that
    // case is the result label updated as well. Otherwise the service's own message is shown in
    // the toast.
    const QString message = outcome.message.isEmpty()
                                ? u"员工导入完成，共 %1 条"_s.arg(outcome.imported)
                                : outcome.message;
    if (outcome.message.isEmpty()) {
        m_result->setText(u"导入完成：%1 条"_s.arg(outcome.imported));
        m_result->show();
    }
    ui::toastSuccess(this, message);
    // The signal carries the same text as the toast. The page dialog ignores the text and only
    // calls onImported.
    Q_EMIT imported(message);
}

// --- the page's dialog

namespace {

// Runner for the in-page dialog, which calls EnterpriseStore directly. A destroyed context gives a
// failed outcome with a generic message. Any action other than "preview" is treated as an import.
// Only ApiRequestError is caught; its message becomes the outcome message and ok stays false.
QCoro::Task<ImportOutcome> runInPage(QPointer<core::WindowContext> context, QString action,
                                     ImportUpload upload) {
    ImportOutcome outcome;
    if (!context) {
        outcome.message = u"员工导入失败"_s;
        co_return outcome;
    }
    EnterpriseStore& store = context->store<EnterpriseStore>();
    try {
        if (action == u"preview"_s) {
            auto preview = co_await store.previewImport(upload);
            outcome.preview = std::move(preview);
        } else {
            const QJsonObject answer = co_await store.runImport(upload);
            outcome.imported = json::toInteger(answer.value(u"imported")).value_or(0);
            outcome.message = answer.value(u"message").toString();
        }
        outcome.ok = true;
    } catch (const core::ApiRequestError& error) {
        outcome.message = error.message();
    }
    co_return outcome;
}

}  // namespace

// Loads the store options, keeps only active ones, and opens the form in an in-window dialog over
// anchor. A failed load shows a toast but still opens the form with an empty store list. Both
// anchor and context are checked again after the await, because either may be gone by then.
QCoro::Task<void> EmployeeImportDialog::open(QWidget* anchor, core::WindowContext& context,
                                             QString defaultStoreId,
                                             std::function<void()> onImported) {
    const QPointer<QWidget> guard(anchor);
    const QPointer<core::WindowContext> window(&context);
    QList<NamedOption> active;
    try {
        const QList<NamedOption> stores = co_await context.store<EnterpriseStore>().storeOptions();
        for (const NamedOption& store : stores) {
            if (isActiveStoreStatus(store.status))
                active.append(store);
        }
    } catch (const core::ApiRequestError&) {
        if (guard)
            ui::toastError(guard, u"加载导入门店失败"_s);
    }
    if (!guard || !window)
        co_return;
    // With no default supplied, the first active store is used. With no active stores the id stays
    // empty.
    if (defaultStoreId.isEmpty() && !active.isEmpty())
        defaultStoreId = active.first().id;
    // The runner captures only the QPointer, so every preview or import re-checks that the context
    // still exists.
    auto* form = new EmployeeImportForm(
        false, active, defaultStoreId, [window](QString action, ImportUpload upload) {
            return runInPage(window, std::move(action), std::move(upload));
        });
    auto* dialog = ui::InWindowDialog::openWith(guard, u"导入员工"_s, form, 900);
    // holder guards the dialog, so a close request that arrives after the dialog is destroyed does
    // nothing.
    const QPointer<ui::InWindowDialog> holder(dialog);
    QObject::connect(form, &EmployeeImportForm::closeRequested, dialog, [holder] {
        if (holder)
            holder->reject();
    });
    QObject::connect(form, &EmployeeImportForm::imported, dialog, [onImported](const QString&) {
        if (onImported)
            onImported();
    });
}

// --- the window

namespace {

// Runner for the separate window. It packs the action, file name, base64 content, default store id
// and this window's label into a relay request, and waits on the result topic for up to
// kEmployeeImportTimeLimit (30 s). Only results whose success field is a boolean are accepted. ok
// comes from that field, so a refusal from the main window yields ok false with its message. An
// ApiRequestError thrown by the relay becomes the outcome message.
QCoro::Task<ImportOutcome> runThroughMainWindow(QPointer<core::WindowContext> context,
                                                QString action, ImportUpload upload) {
    ImportOutcome outcome;
    if (!context) {
        outcome.message = EmployeeImportWindowView::notSentText();
        co_return outcome;
    }
    core::RelayRequest request;
    request.requestTopic = kEmployeeImportRequestTopic.toString();
    request.resultTopic = kEmployeeImportResultTopic.toString();
    request.requestIdPrefix = u"employee-import"_s;
    // Base64 is used because the payload is JSON text. It grows the data by about a third, to
    // roughly 14 million characters for a 10 MB file.
    request.payload = {{u"action"_s, action},
                       {u"fileName"_s, upload.fileName},
                       {u"fileDataBase64"_s, QString::fromLatin1(upload.content.toBase64())},
                       {u"defaultStoreID"_s, upload.defaultStoreId},
                       {u"sourceWindowLabel"_s, context->label()}};
    request.timeLimit = kEmployeeImportTimeLimit;
    // requireReplyTo is set to false on this request.
    request.requireReplyTo = false;
    request.acceptsResult = [](const QJsonObject& result) {
        return result.value(u"success").isBool();
    };
    request.timeoutMessage = EmployeeImportWindowView::timeoutText();
    request.connectionMessage = EmployeeImportWindowView::notSentText();
    try {
        const QJsonObject result =
            co_await core::requestFromMainWindow(*context, std::move(request));
        outcome.ok = result.value(u"success"_s).toBool();
        outcome.message = result.value(u"message"_s).toString();
        outcome.preview = result.value(u"preview"_s).toObject();
        outcome.imported = json::toInteger(result.value(u"imported")).value_or(0);
    } catch (const core::ApiRequestError& error) {
        outcome.message = error.message();
    }
    co_return outcome;
}

// Factory registered for kEmployeeImportKind. It builds the view from the payload that the opener
// put in the window request.
QWidget* createImportWindow(core::WindowContext& context, const QJsonValue& payload) {
    return new EmployeeImportWindowView(context, payload);
}

}  // namespace

// A payload without a stores array shows an empty-state message and builds no form, so form()
// stays null. Each store entry takes its id through textOf and its name as a string; the third
// member keeps its default.
EmployeeImportWindowView::EmployeeImportWindowView(core::WindowContext& context,
                                                   const QJsonValue& payload, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"EmployeeImportWindowView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QJsonObject object = payload.toObject();
    if (!object.value(u"stores"_s).isArray()) {
        layout->addWidget(ui::buildWindowEmptyState(this, u"窗口信息已失效，请关闭后重新打开"_s));
        return;
    }
    QList<NamedOption> stores;
    for (const QJsonValue entry : object.value(u"stores"_s).toArray())
        stores.append({textOf(entry.toObject().value(u"id")),
                       entry.toObject().value(u"name").toString(),
                       {}});
    const QPointer<core::WindowContext> window(&context);
    m_form = new EmployeeImportForm(
        true, stores, object.value(u"defaultStoreID"_s).toString(),
        [window](QString action, ImportUpload upload) {
            return runThroughMainWindow(window, std::move(action), std::move(upload));
        },
        this);
    layout->addWidget(m_form);
    // Closing targets the top-level window that contains this view, not just the view itself.
    connect(m_form, &EmployeeImportForm::closeRequested, this, [this] { this->window()->close(); });
}

// Maps the window kind to createImportWindow so that the dialog-window code can build this view
// when a window of that kind is opened.
void registerEmployeeImportWindow() {
    core::registerDialogWindowView(kEmployeeImportKind.toString(), &createImportWindow);
}

}  // namespace xianyue::enterprise
