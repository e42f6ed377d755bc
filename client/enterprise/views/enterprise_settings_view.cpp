/*
 * Builds the enterprise settings page as two tabs over one EnterpriseInfo record, m_info, which
 * the widgets and the server round trips share. The constructor builds both tabs, fills them with
 * default receipt settings through showForm and then starts load. load and both reset buttons
 * replace m_info with the server's record. Edits flow back into m_info through readBasicForm and
 * the receipt editor's changed signal, and every edit redraws the receipt preview from m_info. A
 * save from either tab sends the whole of m_info, and the update permission is read from the
 * session user on each check.
 */
#include "client/enterprise/views/enterprise_settings_view.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/enterprise/logo_image.h"
#include "client/enterprise/receipt_composer.h"
#include "client/enterprise/views/receipt_preview.h"
#include "client/enterprise/views/receipt_settings_editor.h"
#include "client/ui/inputs.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::enterprise {

namespace {

// These are the tab values. The constructor's tab switch maps kReceipt to stack index 1 and any
// other value to 0, which matches the order in which the two pages are added.
const QString kBasic = u"basic"_s;
const QString kReceipt = u"receipt"_s;

// The accessible name is set apart from the placeholder, so the field keeps its name once typed
// text replaces the placeholder.
QLineEdit* textInput(const QString& placeholder, const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(name);
    return edit;
}

// The buddy link ties the caption to the input. The caption is parented to the input's parent, so
// the input must already have a parent when this is called.
void addLabelled(QVBoxLayout* layout, const QString& label, QWidget* input) {
    auto* caption = new QLabel(label, input->parentWidget());
    caption->setBuddy(input);
    layout->addWidget(caption);
    layout->addWidget(input);
}

// The primary flag only sets a "variant" property that style sheets can match; it changes no
// behaviour.
QPushButton* pushButton(const QString& text, QWidget* parent, bool primary = false) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    if (primary) {
        button->setProperty("variant", u"primary"_s);
    }
    return button;
}

// The picture a logo text holds when it is a data address of an image; null otherwise.
QImage logoPicture(const QString& logo) {
    // For a text such as "data:image/png;base64,XYZ", everything after the first comma is decoded
    // as Base64 and read as an image. A text that lacks the prefix or any comma gives a null
    // image, as do bytes that QImage cannot read.
    const qsizetype comma = logo.indexOf(u',');
    if (!logo.startsWith(u"data:image/"_s) || comma < 0) {
        return {};
    }
    return QImage::fromData(QByteArray::fromBase64(logo.mid(comma + 1).toLatin1()));
}

}  // namespace

EnterpriseSettingsView::EnterpriseSettingsView(core::WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"enterpriseSettingsView"_s);
    // Default receipt settings are set before the tabs are built, so the editor and the preview
    // have values to show until load answers.
    m_info.receiptSettings = defaultReceiptSettings();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto* heading = new QLabel(u"企业设置"_s, this);
    heading->setStyleSheet(u"font-size: 20px; font-weight: 600;"_s);
    layout->addWidget(heading);
    auto* line = new QLabel(u"维护企业基础资料和桌面端显示标识。"_s, this);
    line->setStyleSheet(u"color: #6b7280;"_s);
    layout->addWidget(line);
    m_tabs = new ui::ValueTabs(this);
    m_tabs->setAccessibleName(u"企业设置"_s);
    m_tabs->setTabs({{u"基本信息"_s, kBasic}, {u"小票打印设置"_s, kReceipt}});
    layout->addWidget(m_tabs);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildBasicTab());
    m_pages->addWidget(buildReceiptTab());
    layout->addWidget(m_pages, 1);
    connect(m_tabs, &ui::ValueTabs::currentValueChanged, this,
            [this](const QString& tab) { m_pages->setCurrentIndex(tab == kReceipt ? 1 : 0); });
    // The form shows the defaults at once. load runs without being awaited and either replaces
    // them when the server replies or leaves them in place with an error toast.
    showForm();
    load();
}

// Reads the session's current user on every call, so a permission change takes effect at the next
// check rather than only at construction.
bool EnterpriseSettingsView::mayUpdate() const {
    return core::hasPermission(m_context.store<core::SessionStore>().user(), u"settings.update"_s);
}

QString EnterpriseSettingsView::activeTab() const {
    return m_tabs->currentValue();
}

QWidget* EnterpriseSettingsView::buildBasicTab() {
    auto* scroll = new QScrollArea(this);
    scroll->setAccessibleName(u"企业信息"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(6);
    m_name = textInput(u"请输入企业名称"_s, u"企业名称"_s, page);
    m_shortName = textInput(u"请输入企业简称"_s, u"企业简称"_s, page);
    m_phone = textInput(u"请输入联系电话"_s, u"联系电话"_s, page);
    m_email = textInput(u"请输入电子邮箱"_s, u"电子邮箱"_s, page);
    m_address = textInput(u"请输入企业地址"_s, u"企业地址"_s, page);
    m_description = new ui::TextArea(page);
    m_description->setRows(4);
    m_description->setPlaceholderText(u"请输入企业简介"_s);
    m_description->setAccessibleName(u"企业简介"_s);
    addLabelled(layout, u"企业名称"_s, m_name);
    addLabelled(layout, u"企业简称"_s, m_shortName);
    addLabelled(layout, u"联系电话"_s, m_phone);
    addLabelled(layout, u"电子邮箱"_s, m_email);
    addLabelled(layout, u"企业地址"_s, m_address);
    addLabelled(layout, u"企业简介"_s, m_description);
    layout->addWidget(new QLabel(u"企业标识"_s, page));
    auto* logoRow = new QHBoxLayout();
    m_logo = new QLabel(page);
    m_logo->setFixedSize(96, 96);
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setStyleSheet(u"border: 1px dashed #cbd5e1; border-radius: 8px; color: #94a3b8;"_s);
    logoRow->addWidget(m_logo);
    auto* logoSide = new QVBoxLayout();
    m_logoButton = pushButton(u"上传企业标识"_s, page);
    logoSide->addWidget(m_logoButton, 0, Qt::AlignLeft);
    auto* note = new QLabel(u"支持 PNG、JPG 格式，大小不超过 2MB。"_s, page);
    note->setStyleSheet(u"color: #6b7280;"_s);
    logoSide->addWidget(note);
    logoSide->addStretch(1);
    logoRow->addLayout(logoSide, 1);
    layout->addLayout(logoRow);
    auto* buttons = new QHBoxLayout();
    m_resetBasic = pushButton(u"重置"_s, page);
    m_saveBasic = pushButton(u"保存设置"_s, page, true);
    buttons->addWidget(m_resetBasic);
    buttons->addWidget(m_saveBasic);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    scroll->setWidget(page);

    // textEdited fires only when the user types, not on setText, so showForm can fill these fields
    // without writing back into m_info.
    for (QLineEdit* edit : {m_name, m_shortName, m_phone, m_email, m_address}) {
        connect(edit, &QLineEdit::textEdited, this, &EnterpriseSettingsView::readBasicForm);
    }
    // textChanged also fires on setPlainText, which is why showForm blocks this signal while it
    // fills the description.
    connect(m_description, &QPlainTextEdit::textChanged, this,
            &EnterpriseSettingsView::readBasicForm);
    connect(m_logoButton, &QPushButton::clicked, this, &EnterpriseSettingsView::pickLogoFile);
    // Reset reloads from the server, which drops every unsaved change on both tabs, not only on
    // this one.
    connect(m_resetBasic, &QPushButton::clicked, this, [this] { load(); });
    connect(m_saveBasic, &QPushButton::clicked, this, [this] { save(); });
    return scroll;
}

QWidget* EnterpriseSettingsView::buildReceiptTab() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(20);
    auto* scroll = new QScrollArea(page);
    scroll->setAccessibleName(u"小票打印设置"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* left = new QWidget(scroll);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 8, 0);
    m_editor = new ReceiptSettingsEditor(left);
    leftLayout->addWidget(m_editor);
    auto* buttons = new QHBoxLayout();
    m_resetReceipt = pushButton(u"重置"_s, left);
    m_saveReceipt = pushButton(u"保存小票设置"_s, left, true);
    buttons->addWidget(m_resetReceipt);
    buttons->addWidget(m_saveReceipt);
    buttons->addStretch(1);
    leftLayout->addLayout(buttons);
    scroll->setWidget(left);
    layout->addWidget(scroll, 1);

    auto* right = new QVBoxLayout();
    m_previewHeading = new QLabel(page);
    m_previewHeading->setStyleSheet(u"font-weight: 600;"_s);
    right->addWidget(m_previewHeading);
    auto* previewScroll = new QScrollArea(page);
    previewScroll->setFrameShape(QFrame::NoFrame);
    m_preview = new ReceiptPreview(previewScroll);
    previewScroll->setWidget(m_preview);
    // The scroll area does not resize the preview, so the preview keeps its own size and the area
    // scrolls when the preview is larger. refreshPreview sets that size to the size hint after
    // each change.
    previewScroll->setWidgetResizable(false);
    previewScroll->setMinimumWidth(380);
    right->addWidget(previewScroll, 1);
    layout->addLayout(right);

    // Each change replaces m_info.receiptSettings with the editor's settings, so save always sends
    // what the editor shows.
    connect(m_editor, &ReceiptSettingsEditor::changed, this, [this] {
        m_info.receiptSettings = m_editor->settings();
        refreshPreview();
    });
    connect(m_editor, &ReceiptSettingsEditor::dividerAdded, this,
            [this](const QString& message) { ui::toastSuccess(this, message); });
    connect(m_resetReceipt, &QPushButton::clicked, this, [this] { load(); });
    connect(m_saveReceipt, &QPushButton::clicked, this, [this] { save(); });
    return page;
}

// Pushes m_info into every widget and sets the read-only state from mayUpdate. It reads nothing
// back, so callers must update m_info first.
void EnterpriseSettingsView::showForm() {
    const bool editable = mayUpdate();
    m_name->setText(m_info.name);
    m_shortName->setText(m_info.shortName);
    m_phone->setText(m_info.contactPhone);
    m_email->setText(m_info.contactEmail);
    m_address->setText(m_info.address);
    {
        // Keeps readBasicForm from running while the form is being filled. The line edits need no
        // blocker because they listen only to textEdited.
        const QSignalBlocker blocker(m_description);
        m_description->setPlainText(m_info.description);
    }
    for (QLineEdit* edit : {m_name, m_shortName, m_phone, m_email, m_address}) {
        edit->setReadOnly(!editable);
    }
    m_description->setReadOnly(!editable);
    m_logoButton->setEnabled(editable);
    m_editor->setSettings(m_info.receiptSettings);
    m_editor->setEditable(editable);
    refreshLogo();
    refreshPreview();
}

// Copies all the basic fields into m_info, not only the one that was edited. It then redraws the
// preview, because the sample receipt uses the name, phone and address.
void EnterpriseSettingsView::readBasicForm() {
    m_info.name = m_name->text();
    m_info.shortName = m_shortName->text();
    m_info.contactPhone = m_phone->text();
    m_info.contactEmail = m_email->text();
    m_info.address = m_address->text();
    m_info.description = m_description->toPlainText();
    refreshPreview();
}

void EnterpriseSettingsView::refreshPreview() {
    const ReceiptSettings& settings = m_info.receiptSettings;
    // The heading shows the line width in characters; a width of 32 gives "小票预览（32 字符）".
    m_previewHeading->setText(u"小票预览（%1 字符）"_s.arg(settings.lineWidth));
    m_preview->showReceipt(settings,
                           sampleReceiptValues(m_info.name, m_info.contactPhone, m_info.address));
    m_preview->resize(m_preview->sizeHint());
}

void EnterpriseSettingsView::refreshLogo() {
    const QImage picture = logoPicture(m_info.logo);
    if (picture.isNull()) {
        // The placeholder text is what a screen reader reads; only the picture needs a name.
        m_logo->setPixmap({});
        m_logo->setText(u"LOGO"_s);
        m_logo->setAccessibleName(QString());
        return;
    }
    m_logo->setText({});
    m_logo->setAccessibleName(u"企业标识"_s);
    // KeepAspectRatioByExpanding fills the whole 96 by 96 label and can overflow it. For example,
    // a 200 by 100 picture becomes 192 by 96, and the label clips what lies outside its area.
    m_logo->setPixmap(QPixmap::fromImage(
        picture.scaled(m_logo->size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
}

void EnterpriseSettingsView::pickLogoFile() {
    // This check runs before the file dialog opens, so a user without the right is never asked for
    // a file. chooseLogo checks again because callers can pass it bytes directly.
    if (!mayUpdate()) {
        ui::toastWarning(this, u"当前账号暂无上传企业标识权限"_s);
        return;
    }
    const QString path = QFileDialog::getOpenFileName(this, u"上传企业标识"_s, QString(),
                                                      u"图片 (*.png *.jpeg *.jpg *.webp)"_s);
    if (path.isEmpty()) {
        return;
    }
    // The size is checked on disk before the file is read, so an oversized file is turned away
    // without being loaded.
    if (QFileInfo(path).size() > kMaxLogoFileBytes) {
        ui::toastError(this, u"图片大小不能超过 2MB"_s);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::toastError(this, u"企业标识读取失败"_s);
        return;
    }
    m_logoButton->setText(u"读取中..."_s);
    m_logoButton->setEnabled(false);
    // Reads at most one byte more than the limit, which bounds the memory used even if the file
    // changed after the size check. readLogoFile then judges the bytes.
    chooseLogo(file.read(kMaxLogoFileBytes + 1));
    m_logoButton->setText(u"上传企业标识"_s);
    m_logoButton->setEnabled(mayUpdate());
}

void EnterpriseSettingsView::chooseLogo(const QByteArray& bytes) {
    if (!mayUpdate()) {
        ui::toastWarning(this, u"当前账号暂无上传企业标识权限"_s);
        return;
    }
    // A non-empty error from readLogoFile is shown as it is, and the current logo is left
    // untouched.
    const LogoReading reading = readLogoFile(bytes);
    if (!reading.error.isEmpty()) {
        ui::toastError(this, reading.error);
        return;
    }
    // Only the local record changes here; nothing is sent until save sends m_info.
    m_info.logo = reading.dataUrl;
    refreshLogo();
    ui::toastSuccess(this, u"企业标识已选定，保存后将同步至服务端"_s);
}

QCoro::Task<void> EnterpriseSettingsView::load() {
    // The view may be destroyed while the request is awaited, so each path checks self before it
    // touches members or emits a signal.
    QPointer<EnterpriseSettingsView> self(this);
    try {
        const QJsonObject record = co_await fetchEnterpriseInfo(m_context.api());
        if (!self) {
            co_return;
        }
        // A successful load replaces the whole record, which discards unsaved edits on both tabs,
        // and then refills the widgets.
        m_info = readEnterpriseInfo(record);
        showForm();
        Q_EMIT loaded(true);
    } catch (const core::ApiRequestError& error) {
        if (!self) {
            co_return;
        }
        // On failure, m_info and the widgets keep their current values. The server's message is
        // shown in preference to the generic one, and only ApiRequestError is caught here.
        ui::toastError(this, error.message().isEmpty() ? u"加载企业设置失败"_s : error.message());
        Q_EMIT loaded(false);
    }
}

QCoro::Task<void> EnterpriseSettingsView::save() {
    QPointer<EnterpriseSettingsView> self(this);
    // The checks run in this order: permission, then reading the latest basic fields into m_info,
    // then a non-blank name, then an email that is either blank or plausible after trimming. None
    // of these early returns emits saved.
    if (!mayUpdate()) {
        ui::toastWarning(this, u"当前账号暂无保存企业设置权限"_s);
        co_return;
    }
    readBasicForm();
    if (m_info.name.trimmed().isEmpty()) {
        ui::toastWarning(this, u"请输入企业名称"_s);
        co_return;
    }
    const QString email = m_info.contactEmail.trimmed();
    if (!email.isEmpty() && !isPlausibleEmail(email)) {
        ui::toastWarning(this, u"请输入正确的邮箱地址"_s);
        co_return;
    }
    // The in-flight guard comes after validation, so a second click during a save still produces
    // validation warnings but starts no second request.
    if (m_saving) {
        co_return;
    }
    m_saving = true;
    // Disabling both save buttons stops either tab from starting another save while this one is
    // pending.
    m_saveBasic->setEnabled(false);
    m_saveReceipt->setEnabled(false);
    m_resetBasic->setEnabled(false);
    // The tab is read before the await, so the success toast names the tab the save started from,
    // even if the user switches tabs in the meantime.
    const bool receiptTab = activeTab() == kReceipt;
    bool success = false;
    try {
        const QJsonObject saved =
            co_await saveEnterpriseInfo(m_context.api(), enterpriseInfoBody(m_info));
        if (!self) {
            co_return;
        }
        // The server's reply becomes m_info, not the body that was sent, so any value the server
        // changes is what the form shows next.
        m_info = readEnterpriseInfo(saved);
        showForm();
        ui::toastSuccess(this, receiptTab ? u"小票打印设置已保存"_s : u"保存设置成功"_s);
        success = true;
    } catch (const core::ApiRequestError& error) {
        if (!self) {
            co_return;
        }
        ui::toastError(this, error.message().isEmpty() ? u"保存企业设置失败"_s : error.message());
    }
    // This point is reached after a success or an API error, as long as the view still exists. The
    // buttons come back and saved reports the outcome in both cases.
    m_saving = false;
    m_saveBasic->setEnabled(true);
    m_saveReceipt->setEnabled(true);
    m_resetBasic->setEnabled(true);
    Q_EMIT saved(success);
}

}  // namespace xianyue::enterprise
