/*
 * Builds a two-tab form for the current user's account, checks what is entered with the shared
 * account rules, and emits save-profile and change-password requests. The owner runs those
 * requests and reports back through setProfileBusy, setPasswordBusy and passwordChangeCompleted. A
 * disabled button doubles as the guard in the submit slots, so pressing Enter while a request runs
 * sends nothing. avatar_ holds a chosen but unsaved file until setUser drops it. avatarLoad_ is a
 * generation counter, raised by every picture load and every file choice, so that a fetched
 * picture arriving late is discarded.
 */
#include "client/app/session/account_settings_form.h"

#include "client/app/shell/account_card.h"
#include "client/core/api/api_client.h"
#include "client/core/media/media_picture.h"
#include "client/core/session/account_settings_rules.h"
#include "client/ui/icons.h"
#include "client/ui/image_input.h"
#include "client/ui/inputs.h"
#include "client/ui/style.h"
#include "client/ui/toast.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::app {

namespace rules = core::account_settings;

namespace {

// Button texts restored when a busy state ends.
const QString kSaveProfileText = u"保存资料"_s;
const QString kChangePasswordText = u"更新密码"_s;

// Returns the first character of the trimmed text, uppercased, or an empty string for empty or
// blank text; for example "  anna" gives "A".
QString firstCharacter(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    // A high surrogate starts a character stored in two UTF-16 units, and taking one unit would
    // split it; the size check covers a lone surrogate at the end.
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

// A label over its control, with the red mark of a required field.
QWidget* labelled(QWidget* parent, const QString& label, QWidget* control, bool required = false,
                  QWidget* trailing = nullptr) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    if (required) {
        auto* mark = new QLabel(u"*"_s, box);
        mark->setObjectName(u"requiredMark"_s);
        header->addWidget(mark);
    }
    auto* caption = new QLabel(label, box);
    caption->setObjectName(u"fieldLabel"_s);
    // The buddy makes the caption's mnemonic move focus to the control.
    caption->setBuddy(control);
    header->addWidget(caption);
    header->addStretch();
    if (trailing) {
        header->addWidget(trailing);
    }
    layout->addLayout(header);
    layout->addWidget(control);
    // The control is announced to assistive tools by the same caption the user sees.
    control->setAccessibleName(label);
    return box;
}

QPushButton* primaryButton(QWidget* parent, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setMinimumWidth(112);
    ui::setStyleProperty(button, "variant", u"primary"_s);
    return button;
}

}  // namespace

// Fallback chain: name "  李四" gives "李"; a blank name with phone "138…" gives "1"; both blank
// gives "用".
QString accountAvatarInitial(const QString& name, const QString& phone) {
    QString initial = firstCharacter(name);
    if (initial.isEmpty()) {
        initial = firstCharacter(phone);
    }
    return initial.isEmpty() ? u"用"_s : initial;
}

AccountSettingsForm::AccountSettingsForm(QWidget* parent) : QWidget(parent) {
    setObjectName(u"accountSettingsForm"_s);
    // These rules select by the object names given in buildProfileTab, so renaming those objects
    // changes the styling.
    setStyleSheet(
        uR"(
        QLabel#accountHeaderName { font-size: 18px; font-weight: 600; color: #111827; }
        QLabel#accountHeaderRole { color: #5b6678; }
        QFrame#accountIdentity { background: #f7f9fc; border: 1px solid #e8ecf3; border-radius: 10px; }
        QFrame#accountIdentity QLabel { background: transparent; }
    )"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(true);
    tabs_->addTab(buildProfileTab(), u"基本资料"_s);
    tabs_->addTab(buildPasswordTab(), u"修改密码"_s);
    layout->addWidget(tabs_);
    // Needs the badge built by buildProfileTab; with no user set yet, the badge shows "用".
    showInitial();
}

QWidget* AccountSettingsForm::buildProfileTab() {
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(4, 20, 4, 4);
    layout->setSpacing(18);

    auto* identity = new QFrame(tab);
    identity->setObjectName(u"accountIdentity"_s);
    auto* identityLayout = new QHBoxLayout(identity);
    identityLayout->setContentsMargins(20, 16, 20, 16);
    identityLayout->setSpacing(20);
    avatarBadge_ = new AvatarBadge(88, identity);
    identityLayout->addWidget(avatarBadge_);

    auto* details = new QVBoxLayout;
    details->setSpacing(4);
    headerName_ = new QLabel(identity);
    headerName_->setObjectName(u"accountHeaderName"_s);
    // Plain text, so a name or role from the service is never read as rich text.
    headerName_->setTextFormat(Qt::PlainText);
    headerRole_ = new QLabel(identity);
    headerRole_->setObjectName(u"accountHeaderRole"_s);
    headerRole_->setTextFormat(Qt::PlainText);
    chooseAvatar_ = new QPushButton(ui::icon(u"upload"), u"更换头像"_s, identity);
    chooseAvatar_->setAccessibleName(u"更换头像"_s);
    auto* hint = new QLabel(u"支持 JPG、PNG、WEBP，文件不超过 5MB。"_s, identity);
    hint->setObjectName(u"hint"_s);
    auto* chooseRow = new QHBoxLayout;
    chooseRow->setSpacing(12);
    chooseRow->addWidget(chooseAvatar_);
    chooseRow->addWidget(hint);
    chooseRow->addStretch();
    details->addStretch();
    details->addWidget(headerName_);
    details->addWidget(headerRole_);
    details->addSpacing(8);
    details->addLayout(chooseRow);
    details->addStretch();
    identityLayout->addLayout(details, 1);
    layout->addWidget(identity);

    account_ = new QLineEdit(tab);
    // The login phone is shown only; no request sends it.
    account_->setReadOnly(true);
    account_->setProperty("readOnlyLook", true);
    layout->addWidget(labelled(tab, u"登录账号"_s, account_));

    name_ = new ui::TextInput(tab);
    name_->setPlaceholderText(u"请输入姓名"_s);
    // Typing stops at the rules' limit, which the counter below shows as its second number.
    name_->setMaxLength(rules::kMaxNameLength);
    nameCounter_ = new QLabel(tab);
    nameCounter_->setObjectName(u"hint"_s);
    layout->addWidget(labelled(tab, u"姓名"_s, name_, true, nameCounter_));

    saveProfile_ = primaryButton(tab, kSaveProfileText);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(saveProfile_);
    layout->addLayout(actions);
    layout->addStretch();

    // The count is QString::size, in UTF-16 units, so a character outside the basic plane counts
    // as two.
    const auto updateCounter = [this] {
        nameCounter_->setText(u"%1 / %2"_s.arg(name_->text().size()).arg(rules::kMaxNameLength));
    };
    // Run once so the counter is right before the first edit.
    updateCounter();
    connect(name_, &QLineEdit::textChanged, this, updateCounter);
    // Enter in the name field goes through the same guard and checks as the button.
    connect(name_, &QLineEdit::returnPressed, this, &AccountSettingsForm::submitProfile);
    connect(chooseAvatar_, &QPushButton::clicked, this, &AccountSettingsForm::openFileChooser);
    connect(saveProfile_, &QPushButton::clicked, this, &AccountSettingsForm::submitProfile);
    return tab;
}

QWidget* AccountSettingsForm::buildPasswordTab() {
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(4, 20, 4, 4);
    layout->setSpacing(18);

    oldPassword_ = new ui::PasswordInput(tab);
    oldPassword_->setPlaceholderText(u"请输入原密码"_s);
    newPassword_ = new ui::PasswordInput(tab);
    newPassword_->setPlaceholderText(u"请输入新密码"_s);
    confirmPassword_ = new ui::PasswordInput(tab);
    confirmPassword_->setPlaceholderText(u"请再次输入新密码"_s);
    layout->addWidget(labelled(tab, u"原密码"_s, oldPassword_, true));
    layout->addWidget(labelled(tab, u"新密码"_s, newPassword_, true));
    layout->addWidget(labelled(tab, u"确认新密码"_s, confirmPassword_, true));

    auto* hint = new QLabel(u"8 至 72 个字符，需包含大写字母、小写字母和数字。"_s, tab);
    hint->setObjectName(u"hint"_s);
    layout->addWidget(hint);

    changePassword_ = primaryButton(tab, kChangePasswordText);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(changePassword_);
    layout->addLayout(actions);
    layout->addStretch();

    // Only Enter in the confirmation field submits; Enter in the other two password fields does
    // nothing here.
    connect(confirmPassword_, &QLineEdit::returnPressed, this,
            &AccountSettingsForm::submitPassword);
    connect(changePassword_, &QPushButton::clicked, this, &AccountSettingsForm::submitPassword);
    return tab;
}

void AccountSettingsForm::setPictureSource(core::ApiClient& api) {
    // Kept in a QPointer, so once the client is destroyed, later loads see null and skip the
    // fetch.
    pictures_ = &api;
}

void AccountSettingsForm::setUser(const AccountSettingsUser& user, const QString& avatarAddress) {
    user_ = user;
    // A chosen but unsaved picture is dropped for the new user.
    avatar_.reset();
    // The header falls back to the phone when the name is blank, and to "当前账号" when the role is
    // blank.
    headerName_->setText(user.name.trimmed().isEmpty() ? user.phone : user.name);
    headerRole_->setText(user.role.trimmed().isEmpty() ? u"当前账号"_s : user.role);
    account_->setText(user.phone);
    name_->setText(user.name);
    // The badge returns to the initial and loses its picture before the new load, so the previous
    // user's picture never lingers.
    showInitial();
    loadAvatarPicture(avatarAddress);
}

QString AccountSettingsForm::displayedName() const {
    return headerName_->text();
}

QString AccountSettingsForm::displayedRole() const {
    return headerRole_->text();
}

void AccountSettingsForm::showInitial() {
    avatarBadge_->setInitial(accountAvatarInitial(user_.name, user_.phone));
    avatarBadge_->setPicture(QImage());
}

QCoro::Task<void> AccountSettingsForm::loadAvatarPicture(QString address) {
    // The counter rises even when the load returns at once for an empty address, so any older
    // fetch still running is invalidated.
    const quint64 load = ++avatarLoad_;
    if (address.isEmpty() || !pictures_) {
        co_return;
    }
    // Guards against the form being destroyed while the fetch is awaited.
    const QPointer<AccountSettingsForm> self(this);
    const QImage picture = co_await fetchMediaPicture(*pictures_, address);
    // A picture the user chose meanwhile wins over the stored one.
    if (!self || load != avatarLoad_ || avatar_ || picture.isNull()) {
        co_return;
    }
    // If the fetch fails and gives a null image, the badge keeps the initial.
    avatarBadge_->setPicture(picture);
}

void AccountSettingsForm::openFileChooser() {
    const QString path = QFileDialog::getOpenFileName(this, u"更换头像"_s, QString(),
                                                      u"图片 (*.jpg *.jpeg *.png *.webp)"_s);
    // A cancelled chooser gives an empty path and changes nothing.
    if (!path.isEmpty()) {
        chooseAvatarFile(path);
    }
}

bool AccountSettingsForm::chooseAvatarFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::toastWarning(this, u"头像读取失败"_s);
        return false;
    }
    // The type is judged from the content, so a renamed file cannot pass for a picture; the size
    // is checked before the whole file is read.
    const QString mimeType = ui::ImageInput::pictureMimeType(file.peek(16));
    // A non-empty text from the rules rejects the file; avatar_ keeps the previous choice.
    const QString problem = rules::avatarProblem(mimeType, file.size());
    if (!problem.isEmpty()) {
        ui::toastWarning(this, problem);
        return false;
    }
    const QByteArray content = file.readAll();
    // A read error, or content of a length other than the size checked above, rejects the file.
    if (file.error() != QFileDevice::NoError || content.size() != file.size()) {
        ui::toastWarning(this, u"头像读取失败"_s);
        return false;
    }
    avatar_ = core::AvatarFile{QFileInfo(path).fileName(), content, mimeType};
    // A stored picture still loading sees the changed counter and cannot replace the chosen one.
    ++avatarLoad_;
    const QImage picture = QImage::fromData(content);
    // A file the image loader cannot decode still stays chosen and the method returns true; the
    // badge keeps what it showed.
    if (!picture.isNull()) {
        avatarBadge_->setPicture(picture);
    }
    return true;
}

void AccountSettingsForm::setProfileBusy(bool busy) {
    // Choosing a picture is locked together with saving.
    saveProfile_->setEnabled(!busy);
    chooseAvatar_->setEnabled(!busy);
    saveProfile_->setText(busy ? u"保存中…"_s : kSaveProfileText);
}

void AccountSettingsForm::setPasswordBusy(bool busy) {
    changePassword_->setEnabled(!busy);
    changePassword_->setText(busy ? u"提交中…"_s : kChangePasswordText);
}

void AccountSettingsForm::passwordChangeCompleted() {
    oldPassword_->clear();
    newPassword_->clear();
    confirmPassword_->clear();
}

void AccountSettingsForm::submitProfile() {
    // A disabled button means a save is running; the Enter-key path reaches here without the
    // button.
    if (!saveProfile_->isEnabled()) {
        return;
    }
    const QString problem = rules::nameProblem(name_->text());
    if (!problem.isEmpty()) {
        ui::toastWarning(this, problem);
        name_->setFocus();
        return;
    }
    // The name is sent trimmed; an empty avatar means no new picture is sent.
    Q_EMIT saveProfileRequested(name_->text().trimmed(), avatar_);
}

void AccountSettingsForm::submitPassword() {
    if (!changePassword_->isEnabled()) {
        return;
    }
    // The old, new and confirmation values are checked together, and the first problem found is
    // shown.
    const QString problem = rules::passwordChangeProblem(oldPassword_->text(), newPassword_->text(),
                                                         confirmPassword_->text());
    if (!problem.isEmpty()) {
        ui::toastWarning(this, problem);
        return;
    }
    // The confirmation only serves the check; the request carries the old and new passwords.
    Q_EMIT changePasswordRequested(oldPassword_->text(), newPassword_->text());
}

}  // namespace xianyue::app
