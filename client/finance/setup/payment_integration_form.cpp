/*
 * Builds the merchant connection form and turns its state into an IntegrationDraft. The
 * constructor lays out the fixed widgets; onPlatformChanged and onModeChanged then rebuild the
 * rows for the current platform and mode through buildFields, which gets its field list from
 * integrationFields. Every edit ends in changed(), which re-evaluates the new-order switch and,
 * outside of building, replaces the idempotency key. m_building is the shared flag that keeps
 * programmatic updates from changing the key or triggering a second rebuild. Secrets live only in
 * password inputs and m_pemContents, and are wiped on each rebuild, on a switch to partner mode
 * and on destruction.
 */
#include "client/finance/setup/payment_integration_form.h"

#include "client/finance/setup/payment_labels.h"
#include "client/ui/confirm_box.h"
#include "client/ui/switch_input.h"
#include "client/ui/toast.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::finance::setup {
namespace {

// A file over 64 KiB is treated like a cancelled dialog: pickPemFile returns nothing and
// chooseFile leaves the form as it was.
constexpr qint64 kMaxPemBytes = 64 * 1024;
// The purpose passed to each paymentIdempotencyKey call in this form, both at construction and in
// changed().
const QString kKeyPurpose = u"channel-application"_s;

// Returns nothing on cancel (an empty path), on a file over kMaxPemBytes, or when opening fails;
// otherwise it returns the base file name and all of the bytes.
std::optional<PemFile> pickPemFile(QWidget* parent, const QString& title) {
    const QString path = QFileDialog::getOpenFileName(
        parent, title, QString(), u"密钥或证书 (*.pem *.key *.crt *.cer *.txt);;所有文件 (*)"_s);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    // The size is read from the path before opening, so an oversized file is never opened.
    if (file.size() > kMaxPemBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return PemFile{QFileInfo(path).fileName(), file.readAll()};
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(u"sectionTitle"_s);
    label->setStyleSheet(u"font-weight: 600; font-size: 15px;"_s);
    return label;
}

// Grey, word-wrapped help text; it is also created empty for the activation hint, whose text
// updateSwitch fills in later.
QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(u"color: #64748b;"_s);
    return label;
}

// Zero-fills the bytes and then empties the array; it is used for key-file contents.
void wipe(QByteArray& bytes) {
    bytes.fill('\0');
    bytes.clear();
}

}  // namespace

// Sizes from 1024 bytes up round up to whole KB: 500 gives "500 字节", 1024 gives (1024+1023)/1024 =
// 1 KB, and 1025 gives 2048/1024 = 2 KB.
QString pemSummary(const QString& fileName, qint64 size) {
    const QString sizeText =
        size < 1024 ? u"%1 字节"_s.arg(size) : u"%1 KB"_s.arg((size + 1023) / 1024);
    return u"已载入 %1 · %2"_s.arg(fileName, sizeText);
}

// The default picker is the file dialog in pickPemFile, and setPemFilePicker can replace it. The
// first key is drawn here and kept until the user edits something, because every changed() call
// during construction runs with m_building set.
PaymentIntegrationForm::PaymentIntegrationForm(QList<PlatformCapability> platforms,
                                               std::optional<ChannelApplication> existing,
                                               QWidget* parent)
    : QWidget(parent),
      m_platforms(std::move(platforms)),
      m_existing(std::move(existing)),
      m_picker(&pickPemFile),
      m_key(paymentIdempotencyKey(kKeyPurpose)) {
    setObjectName(u"PaymentIntegrationForm"_s);
    // Held true until after the signal connections at the end, so the setup calls below neither
    // replace m_key nor overwrite the name.
    m_building = true;
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(sectionTitle(u"接入基本信息"_s, this));
    layout->addWidget(note(u"选择企业实际签约的支付渠道与商户主体。"_s, this));
    auto* basics = new QFormLayout;
    m_platform = new QComboBox(this);
    m_platform->setAccessibleName(u"支付方式"_s);
    // When editing, the platform is fixed to the stored one and the combo is disabled; a new form
    // lists offeredPlatforms().
    if (m_existing) {
        m_platform->addItem(platformLabel(m_existing->platformCode), m_existing->platformCode);
        m_platform->setEnabled(false);
    } else {
        for (const QString& code : offeredPlatforms())
            m_platform->addItem(platformLabel(code), code);
    }
    basics->addRow(u"支付方式"_s, m_platform);
    auto* nameRow = new QHBoxLayout;
    m_name = new QLineEdit(this);
    m_name->setAccessibleName(u"接入名称"_s);
    m_name->setMaxLength(50);
    m_name->setPlaceholderText(u"例如：总部微信收款"_s);
    m_name->setText(m_existing ? m_existing->displayName : platformLabel(platformValue()));
    m_nameCounter = new QLabel(this);
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_nameCounter);
    basics->addRow(u"接入名称"_s, nameRow);
    m_mode = new QComboBox(this);
    m_mode->setAccessibleName(u"商户模式"_s);
    basics->addRow(u"商户模式"_s, m_mode);
    layout->addLayout(basics);
    m_fieldsHost = new QWidget(this);
    m_fieldsLayout = new QFormLayout(m_fieldsHost);
    m_fieldsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_fieldsHost);
    m_partnerNote = new QWidget(this);
    auto* partnerLayout = new QVBoxLayout(m_partnerNote);
    partnerLayout->setContentsMargins(12, 8, 12, 8);
    m_partnerNote->setStyleSheet(u"background: #eff6ff; border-radius: 6px;"_s);
    partnerLayout->addWidget(sectionTitle(u"服务商通道由平台统一配置"_s, m_partnerNote));
    partnerLayout->addWidget(note(
        u"本页只需填写特约商户号；服务商商户号、证书与密钥均使用平台已配置项，无需也不支持在此填写。"_s,
        m_partnerNote));
    layout->addWidget(m_partnerNote);

    layout->addWidget(sectionTitle(u"订单收款"_s, this));
    layout->addWidget(note(u"此开关由企业管理员显式维护，不会因保存凭据自动开启。"_s, this));
    auto* switchRow = new QHBoxLayout;
    auto* switchLabel = new QLabel(u"允许新订单收款"_s, this);
    m_switch = new ui::SwitchInput(this);
    m_switch->setAccessibleName(u"允许新订单收款"_s);
    m_switch->setStateTexts(u"允许"_s, u"暂不允许"_s);
    switchRow->addWidget(switchLabel);
    switchRow->addWidget(m_switch);
    switchRow->addStretch(1);
    layout->addLayout(switchRow);
    m_hint = note(QString(), this);
    layout->addWidget(m_hint);

    m_credentialSection = new QWidget(this);
    auto* credentialLayout = new QVBoxLayout(m_credentialSection);
    credentialLayout->setContentsMargins(0, 0, 0, 0);
    credentialLayout->addWidget(sectionTitle(u"商户凭据"_s, m_credentialSection));
    m_credentialNote =
        note(m_existing ? u"留空则保留当前加密凭据；提交任一凭据时需完成本平台的整组轮换。"_s
                        : u"首次保存必须提交完整凭据，服务端仅加密保存且不会返回原文。"_s,
             m_credentialSection);
    credentialLayout->addWidget(m_credentialNote);
    m_credentialLayout = new QFormLayout;
    credentialLayout->addLayout(m_credentialLayout);
    layout->addWidget(m_credentialSection);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setAccessibleName(u"取消"_s);
    m_save = new QPushButton(u"保存"_s, this);
    m_save->setAccessibleName(u"保存"_s);
    m_save->setProperty("variant", u"primary"_s);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    // Captured before onPlatformChanged, whose updateSwitch may uncheck the switch, so that
    // switchTurnedOnNow compares against the stored state.
    m_initiallyOn = m_existing && m_existing->newOrderEnabled;
    m_switch->setChecked(m_initiallyOn);
    // Fills the mode list and builds the fields; no signals are connected yet, so nothing else
    // reacts.
    onPlatformChanged();
    // The mode index signal is not connected yet, so buildFields runs again by hand to match the
    // stored mode. qMax falls back to the first item, direct, when the stored mode is not in the
    // list.
    if (m_existing) {
        const int mode =
            m_mode->findData(isPartnerMode(m_existing->merchantMode) ? u"partner"_s : u"direct"_s);
        m_mode->setCurrentIndex(qMax(0, mode));
        m_mode->setEnabled(false);
        buildFields();
    }
    // Set by hand because the name was filled in before the textChanged connection below.
    m_nameCounter->setText(u"%1/50"_s.arg(m_name->text().size()));
    connect(m_platform, &QComboBox::currentIndexChanged, this,
            &PaymentIntegrationForm::onPlatformChanged);
    connect(m_mode, &QComboBox::currentIndexChanged, this, &PaymentIntegrationForm::onModeChanged);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_nameCounter->setText(u"%1/50"_s.arg(text.size()));
        changed();
    });
    connect(m_switch, &QAbstractButton::toggled, this, &PaymentIntegrationForm::changed);
    connect(m_save, &QPushButton::clicked, this, &PaymentIntegrationForm::submit);
    connect(m_cancel, &QPushButton::clicked, this, &PaymentIntegrationForm::cancelRequested);
    m_building = false;
}

PaymentIntegrationForm::~PaymentIntegrationForm() {
    clearSecrets();
}

QString PaymentIntegrationForm::platformValue() const {
    return m_platform->currentData().toString();
}

// While m_mode is cleared and refilled it has no current data, so this yields "direct" and the
// field list and hint never get an empty mode.
QString PaymentIntegrationForm::modeValue() const {
    const QString mode = m_mode->currentData().toString();
    return mode.isEmpty() ? u"direct"_s : mode;
}

std::optional<PlatformCapability> PaymentIntegrationForm::platformCapability() const {
    for (const PlatformCapability& platform : m_platforms) {
        if (platform.code == platformValue())
            return platform;
    }
    return std::nullopt;
}

// Saves the caller's m_building and forces it to true while the mode list is refilled. The
// onModeChanged calls fired by clear() and setCurrentIndex then return early, and the rename does
// not replace the key. For example, with partner selected and a switch to a platform without
// partner mode, findData("partner") is -1, so direct is chosen.
void PaymentIntegrationForm::onPlatformChanged() {
    const bool building = m_building;
    m_building = true;
    // Only a new form renames, and only on a user's platform switch, so a name the user typed is
    // replaced by the new platform's label.
    if (!m_existing && !building)
        m_name->setText(platformLabel(platformValue()));
    const QString previous = m_mode->currentData().toString();
    m_mode->clear();
    m_mode->addItem(merchantModeLabel(u"direct"_s), u"direct"_s);
    if (offersPartnerMode(platformValue()))
        m_mode->addItem(merchantModeLabel(u"partner"_s), u"partner"_s);
    const int index = m_mode->findData(previous);
    m_mode->setCurrentIndex(index < 0 ? 0 : index);
    m_building = building;
    buildFields();
    changed();
}

// onPlatformChanged does its own rebuild, so calls made during its refill are ignored here.
void PaymentIntegrationForm::onModeChanged() {
    if (m_building)
        return;
    // Partner mode takes no credentials: whatever was typed goes.
    if (isPartnerMode(modeValue()))
        clearSecrets();
    buildFields();
    changed();
}

// Plain-text inputs are carried over to the new rows by field key; password inputs and key files
// are not.
void PaymentIntegrationForm::buildFields() {
    // Keep what was typed in fields that stay (identity, app id) across rebuilds.
    QHash<QString, QString> kept;
    for (auto it = m_inputs.cbegin(); it != m_inputs.cend(); ++it) {
        if (it.value()->echoMode() == QLineEdit::Normal)
            kept.insert(it.key(), it.value()->text());
    }
    // This must run before the rows are removed: it writes to the summaries and inputs, which
    // removeRow deletes along with their rows, and the hashes are cleared afterwards.
    clearSecrets();
    while (m_fieldsLayout->rowCount() > 0)
        m_fieldsLayout->removeRow(0);
    while (m_credentialLayout->rowCount() > 0)
        m_credentialLayout->removeRow(0);
    m_inputs.clear();
    m_fileButtons.clear();
    m_fileSummaries.clear();
    m_fieldLabels.clear();
    // The partner note appears only when partner mode is selected and the platform offers it;
    // otherwise the credential section shows.
    const bool partner = isPartnerMode(modeValue()) && offersPartnerMode(platformValue());
    for (const IntegrationField& field :
         integrationFields(platformValue(), modeValue(), isEditing())) {
        const bool credential = field.role == FieldRole::Credential;
        QWidget* owner = credential ? m_credentialSection : m_fieldsHost;
        QFormLayout* form = credential ? m_credentialLayout : m_fieldsLayout;
        auto* label = new QLabel(field.required ? field.label + u" *"_s : field.label, owner);
        m_fieldLabels.insert(field.key, label);
        if (field.pemFile) {
            auto* row = new QWidget(owner);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            auto* button = new QPushButton(u"选择文件"_s, row);
            button->setAccessibleName(u"选择"_s + field.label + u"文件"_s);
            auto* summary = new QLabel(field.placeholder, row);
            summary->setStyleSheet(u"color: #64748b;"_s);
            rowLayout->addWidget(button);
            rowLayout->addWidget(summary, 1);
            m_fileButtons.insert(field.key, button);
            m_fileSummaries.insert(field.key, summary);
            // Copied because field refers to the loop element, and the lambda runs later on a
            // click.
            const QString key = field.key;
            const QString title = field.label;
            connect(button, &QPushButton::clicked, this,
                    [this, key, title] { chooseFile(key, title); });
            form->addRow(label, row);
            continue;
        }
        auto* input = new QLineEdit(owner);
        input->setAccessibleName(field.label);
        QString placeholder = field.placeholder;
        // When editing, the stored masked identity and app id are shown as placeholders, so these
        // inputs start empty unless text was carried over.
        if (isEditing() && field.role == FieldRole::Identity)
            placeholder = m_existing->merchantIdentityMasked;
        else if (isEditing() && field.role == FieldRole::AppId)
            placeholder = m_existing->appIdMasked;
        input->setPlaceholderText(placeholder);
        if (field.secret)
            input->setEchoMode(QLineEdit::Password);
        else
            input->setText(kept.value(field.key));
        connect(input, &QLineEdit::textChanged, this, &PaymentIntegrationForm::changed);
        m_inputs.insert(field.key, input);
        label->setBuddy(input);
        form->addRow(label, input);
    }
    m_partnerNote->setVisible(partner);
    m_credentialSection->setVisible(!partner);
    updateSwitch();
}

// Keeps the chosen bytes under the field key, empties the returned copy, and shows only the file
// name and size.
void PaymentIntegrationForm::chooseFile(const QString& key, const QString& label) {
    std::optional<PemFile> file = m_picker ? m_picker(this, label) : std::nullopt;
    if (!file)
        return;
    m_pemContents[key] = file->content;
    wipe(file->content);
    if (QLabel* summary = m_fileSummaries.value(key))
        summary->setText(pemSummary(file->fileName, m_pemContents.value(key).size()));
    changed();
}

// Key-file bytes are zeroed and dropped, file summaries go back to "仅本次提交", and password inputs
// are emptied; plain inputs keep their text.
void PaymentIntegrationForm::clearSecrets() {
    for (auto it = m_pemContents.begin(); it != m_pemContents.end(); ++it)
        wipe(it.value());
    m_pemContents.clear();
    for (auto it = m_fileSummaries.cbegin(); it != m_fileSummaries.cend(); ++it)
        it.value()->setText(u"仅本次提交"_s);
    for (QLineEdit* input : std::as_const(m_inputs)) {
        if (input->echoMode() == QLineEdit::Password)
            input->clear();
    }
}

// Runs on every edit, including those made while building, but the key is replaced only outside
// building. An unchanged resubmission therefore keeps both its key and its confirmation.
void PaymentIntegrationForm::changed() {
    updateSwitch();
    if (!m_building)
        m_key = paymentIdempotencyKey(kKeyPurpose);
}

void PaymentIntegrationForm::updateSwitch() {
    const std::optional<PlatformCapability> platform = platformCapability();
    const bool activatable = canActivate(m_existing, platform);
    // Unchecked with signals blocked, so that toggled does not re-enter changed() and replace the
    // key.
    if (!activatable && m_switch->isChecked()) {
        const QSignalBlocker block(m_switch);
        m_switch->setChecked(false);
    }
    // Disabled when activation is not allowed, and also when the stored connection already takes
    // new orders, so that state cannot be switched off here.
    m_switch->setEnabled(activatable && !(m_existing && m_existing->newOrderEnabled));
    m_hint->setText(activationHint(m_existing, platform, modeValue()));
}

// True only for an off-to-on change made in this form; an existing connection that was already on
// gives false.
bool PaymentIntegrationForm::switchTurnedOnNow() const {
    return m_switch->isChecked() && !m_initiallyOn;
}

// A missing input gives an empty string, for example terminal_no on a platform without that field.
// Credentials come from the same integrationFields call that buildFields uses, with key files read
// as UTF-8 text, and empty ones are left out of draft.credentials.
IntegrationDraft PaymentIntegrationForm::draft() const {
    IntegrationDraft draft;
    draft.platform = platformValue();
    draft.displayName = m_name->text().trimmed();
    draft.mode = modeValue();
    const auto typed = [this](const QString& key) {
        const QLineEdit* input = m_inputs.value(key);
        return input ? input->text().trimmed() : QString();
    };
    draft.merchantId = typed(u"merchant_id"_s);
    draft.appId = typed(u"app_id"_s);
    draft.serial = typed(u"merchant_certificate_serial"_s);
    draft.terminalNo = typed(u"terminal_no"_s);
    for (const IntegrationField& field :
         integrationFields(draft.platform, draft.mode, isEditing())) {
        if (field.role != FieldRole::Credential)
            continue;
        const QString value =
            field.pemFile ? QString::fromUtf8(m_pemContents.value(field.key)) : typed(field.key);
        if (!value.isEmpty())
            draft.credentials.insert(field.key, value);
    }
    draft.enableNewOrders = m_switch->isChecked();
    return draft;
}

void PaymentIntegrationForm::setBusy(bool busy) {
    m_save->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
}

// A refusal from integrationRefusal only shows a toast; nothing is emitted.
void PaymentIntegrationForm::submit() {
    const IntegrationDraft current = draft();
    if (const auto refusal = integrationRefusal(current, isEditing())) {
        ui::toastWarning(this, *refusal);
        return;
    }
    // For example, the user confirms, the save fails, and they press save again without editing:
    // m_key still equals m_confirmedKey, so no second dialog appears. Any edit replaces m_key and
    // brings the question back.
    if (!switchTurnedOnNow() || m_confirmedKey == m_key) {
        Q_EMIT submitted(current, m_key);
        return;
    }
    askForActivation();
}

void PaymentIntegrationForm::askForActivation() {
    ui::ConfirmOptions options;
    options.title = u"确认启用新订单收款"_s;
    options.message = u"确认后，新的订单将使用此商户发起线上收款，并启用账户专属支付回调地址。"_s;
    options.confirmText = u"确认启用"_s;
    options.cancelText = u"返回修改"_s;
    ui::ConfirmBox* box = ui::ConfirmBox::open(this, options);
    // The form may be deleted while the box is open, so the handler checks the guarded pointer
    // first. The captured key is the one current when the box opened, and it is recorded as
    // confirmed only on confirm.
    const QPointer<PaymentIntegrationForm> self(this);
    const QString key = m_key;
    connect(box, &ui::ModalOverlay::finished, this, [self, key](bool confirmed) {
        if (!self)
            return;
        if (!confirmed) {
            ui::toastInfo(self, u"已取消启用新订单收款"_s);
            return;
        }
        self->m_confirmedKey = key;
        // Read again: the secrets stay only in the inputs, not in a copy held by the box.
        Q_EMIT self->submitted(self->draft(), key);
    });
}

}  // namespace xianyue::finance::setup
