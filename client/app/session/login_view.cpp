/*
 * Builds the main window's login screen and runs its asynchronous flows. The constructor lays out
 * the visual pane next to a form pane, which holds a close button and the card made by
 * buildCard(). It then defers open() with a zero timer. open() marks the form busy, awaits the
 * remembered credentials from the session store, fills in the fields, clears the busy state and
 * emits ready(). submit() is reached by Enter or the button. It checks the input, awaits the
 * login, and on success switches the window to its main profile and emits loggedIn(). While busy_
 * is set, a second submit does nothing.
 */
#include "client/app/session/login_view.h"

#include "client/app/session/login_visual_pane.h"
#include "client/core/api/api_error.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/ui/icons.h"
#include "client/ui/inputs.h"
#include "client/ui/soft_shadow.h"
#include "client/ui/style.h"
#include "client/ui/toast.h"
#include "host/host.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::app {

namespace {

// Used for the button's text and accessible name, and restored by every setBusy(false, …) call.
const QString kSubmitText = u"登录"_s;

}  // namespace

LoginView::LoginView(core::WindowContext& context, QWidget* parent)
    : QWidget(parent), context_(context), session_(context.store<core::SessionStore>()) {
    setObjectName(u"loginView"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        uR"(
        QWidget#loginView, QWidget#loginFormPane { background: #f4f7fc; }
        QFrame#loginCard { background: #ffffff; border: none; border-radius: 16px; }
        QLabel#loginCardTitle { font-size: 24px; font-weight: 500; color: #111827; }
        QLabel#loginCardSubtitle { font-size: 13px; color: #6b7688; }
        QFrame#loginCard QLineEdit { min-height: 40px; font-size: 14px; border-radius: 8px; }
        QPushButton#loginSubmit {
            min-height: 42px; font-size: 15px; font-weight: 500; border-radius: 8px;
        }
        QToolButton#loginClose {
            color: #5b6678; background: transparent; border: none; border-radius: 6px;
            padding: 4px 10px;
        }
        QToolButton#loginClose:hover { color: #dc2626; background: #fdecec; }
        QLabel#loginFooter { color: #9aa4b5; font-size: 12px; }
    )"_s);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* visual = new LoginVisualPane(this);
    // The stretch factors 11 and 9 split the width 55% to 45%; for example, a 1000 px wide view
    // gives the visual pane 550 px and the form pane 450 px.
    layout->addWidget(visual, 11);

    auto* formPane = new QWidget(this);
    formPane->setObjectName(u"loginFormPane"_s);
    formPane->setAttribute(Qt::WA_StyledBackground, true);
    auto* formLayout = new QVBoxLayout(formPane);
    formLayout->setContentsMargins(24, 16, 16, 24);
    formLayout->setSpacing(0);

    close_ = new QToolButton(formPane);
    close_->setObjectName(u"loginClose"_s);
    close_->setText(u"关闭"_s);
    close_->setAccessibleName(u"关闭"_s);
    close_->setToolTip(u"关闭"_s);
    close_->setIcon(ui::icon(u"x"));
    close_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    close_->setCursor(Qt::PointingHandCursor);
    // Closes the whole window, not only this view.
    connect(close_, &QToolButton::clicked, this, [this] { window()->close(); });
    formLayout->addWidget(close_, 0, Qt::AlignRight);

    // Equal stretches above and below the card keep it vertically centred between the close button
    // and the footer.
    formLayout->addStretch(1);
    formLayout->addWidget(buildCard(), 0, Qt::AlignHCenter);
    formLayout->addStretch(1);
    auto* footer = new QLabel(u"弦岳智能管理系统 · 桌面工作台"_s, formPane);
    footer->setObjectName(u"loginFooter"_s);
    formLayout->addWidget(footer, 0, Qt::AlignHCenter);
    layout->addWidget(formPane, 9);

    // The close button is created before the card's widgets, so the default tab order would start
    // with it. This chain runs account, password, checkbox, submit, and puts close last.
    setTabOrder(account_, password_);
    setTabOrder(password_, remember_);
    setTabOrder(remember_, submit_);
    setTabOrder(submit_, close_);

    // Opening happens once the view is in its window, so the window it resizes is the right one.
    QTimer::singleShot(0, this, [this] { open(); });
}

LoginView::~LoginView() = default;

QWidget* LoginView::buildCard() {
    auto* card = new QFrame(this);
    card->setObjectName(u"loginCard"_s);
    // With the 36 px margins on both sides, the inputs get 376 − 72 = 304 px.
    card->setFixedWidth(376);
    ui::addSoftShadow(
        card,
        {.blurRadius = 48, .offsetY = 16, .color = QColor(15, 30, 61, 34), .cornerRadius = 16});

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(36, 36, 36, 36);
    layout->setSpacing(0);

    auto* title = new QLabel(u"欢迎登录"_s, card);
    title->setObjectName(u"loginCardTitle"_s);
    auto* subtitle = new QLabel(u"使用企业账号进入桌面工作台"_s, card);
    subtitle->setObjectName(u"loginCardSubtitle"_s);
    layout->addWidget(title);
    layout->addSpacing(6);
    layout->addWidget(subtitle);
    layout->addSpacing(28);

    account_ = new QLineEdit(card);
    account_->setObjectName(u"loginAccount"_s);
    account_->setPlaceholderText(u"用户名或手机号"_s);
    account_->setAccessibleName(u"用户名或手机号"_s);
    account_->setClearButtonEnabled(true);
    // Account names and phone numbers must be typed exactly, so auto-capitalisation and prediction
    // are turned off.
    account_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    account_->addAction(ui::icon(u"user", QColor(ui::theme::mutedText)),
                        QLineEdit::LeadingPosition);
    layout->addWidget(account_);
    layout->addSpacing(16);

    password_ = new ui::PasswordInput(card);
    password_->setObjectName(u"loginPassword"_s);
    password_->setPlaceholderText(u"登录密码"_s);
    password_->setAccessibleName(u"登录密码"_s);
    layout->addWidget(password_);
    layout->addSpacing(14);

    remember_ = new QCheckBox(u"记住账号和密码"_s, card);
    remember_->setObjectName(u"loginRemember"_s);
    // This is only the value from before the restore; open() sets the box again once the stored
    // login has loaded.
    remember_->setChecked(session_.remembered());
    layout->addWidget(remember_);
    layout->addSpacing(24);

    submit_ = new QPushButton(kSubmitText, card);
    submit_->setObjectName(u"loginSubmit"_s);
    submit_->setAccessibleName(kSubmitText);
    submit_->setCursor(Qt::PointingHandCursor);
    ui::setStyleProperty(submit_, "variant", u"primary"_s);
    layout->addWidget(submit_);

    connect(account_, &QLineEdit::returnPressed, this, &LoginView::startSubmit);
    connect(password_, &QLineEdit::returnPressed, this, &LoginView::startSubmit);
    connect(submit_, &QPushButton::clicked, this, &LoginView::startSubmit);
    // toggled also fires when the box is checked from code, so open() blocks its signals while it
    // syncs the box.
    connect(remember_, &QCheckBox::toggled, this, &LoginView::startRememberedChange);
    return card;
}

QLineEdit* LoginView::accountInput() const {
    return account_;
}

void LoginView::keyPressEvent(QKeyEvent* event) {
    // Enter anywhere in the form (also on the checkbox) submits.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Goes through the same busy_ guard as the button, so a press while busy does nothing.
        startSubmit();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LoginView::applyWindowProfile(const QString& profile) {
    // Only the main window has size profiles.
    if (context_.isMainWindow() && context_.host()) {
        context_.host()->applyMainWindowProfile(profile);
    }
}

void LoginView::setBusy(bool busy, const QString& buttonText) {
    // submit() reads this flag, so the form cannot be submitted while a restore or a login runs.
    busy_ = busy;
    account_->setEnabled(!busy);
    password_->setEnabled(!busy);
    remember_->setEnabled(!busy);
    submit_->setEnabled(!busy);
    submit_->setText(buttonText);
    // The busy cursor shows over the disabled button while it works.
    submit_->setCursor(busy ? Qt::BusyCursor : Qt::PointingHandCursor);
}

void LoginView::startSubmit() {
    submit();
}

void LoginView::startRememberedChange(bool remembered) {
    changeRemembered(remembered);
}

QCoro::Task<void> LoginView::open() {
    // The window may close while the store restores. After the co_await, members are touched only
    // if the view still exists.
    const QPointer<LoginView> self(this);
    applyWindowProfile(u"login"_s);
    setBusy(true, u"正在读取…"_s);
    // Runs after the constructor's zero timer, so the login profile has already been applied to
    // the right window.
    co_await session_.restoreRememberedCredentials();
    if (!self) {
        co_return;
    }
    {
        // Keeps the sync from firing toggled, which would start changeRemembered and write the
        // same value back to the store.
        const QSignalBlocker blocker(remember_);
        remember_->setChecked(session_.remembered());
    }
    account_->setText(session_.rememberedAccount());
    password_->setText(session_.rememberedPassword());
    setBusy(false, kSubmitText);
    (account_->text().isEmpty() ? static_cast<QWidget*>(account_) : password_)->setFocus();
    Q_EMIT ready();
}

QCoro::Task<void> LoginView::submit() {
    // Drops Enter presses and clicks that arrive during the restore or during another login.
    if (busy_) {
        co_return;
    }
    const QPointer<LoginView> self(this);
    const QString account = account_->text().trimmed();
    const QString password = password_->text();
    // A password of only spaces counts as missing, while a non-blank password is sent untrimmed.
    if (account.isEmpty() || password.trimmed().isEmpty()) {
        ui::toastWarning(this, u"请输入用户名或手机号和密码"_s);
        co_return;
    }

    setBusy(true, u"登录中…"_s);
    QString failure;
    bool failed = false;
    try {
        // The password goes as typed: leading or trailing spaces may be part of it.
        co_await session_.login(account, password);
    } catch (const core::ApiRequestError& error) {
        failed = true;
        failure = error.message();
    } catch (...) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    // The busy state is cleared before the result branch, so the form is usable again after both
    // success and failure.
    setBusy(false, kSubmitText);
    if (failed) {
        // The failure text is empty after an unknown exception or an ApiRequestError without a
        // message; either case falls back to the generic retry text.
        ui::toastError(this, failure.isEmpty() ? u"登录失败，请稍后重试"_s : failure);
        co_return;
    }
    ui::toastSuccess(this, u"登录成功，进入工作台"_s);
    applyWindowProfile(u"main"_s);
    // The window size is switched before this signal, so whatever handles it already sees the main
    // profile.
    Q_EMIT loggedIn(session_.homeRoute());
}

QCoro::Task<void> LoginView::changeRemembered(bool remembered) {
    // Unticking forgets the stored login at once, not only at the next login.
    co_await session_.setRemembered(remembered);
}

}  // namespace xianyue::app
