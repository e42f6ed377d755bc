#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>

#include <functional>

namespace xianyue::ui {
class FormBuilder;
}

namespace xianyue::customers {

// Fills `gender`, `birthday` and `age_display` of a customer form from its `id_card` field: when
// the field loses focus, or once 18 characters are typed, a valid number fills the three; an
// invalid one clears them (age "-") only if they had been filled this way. Editing gender or
// birthday by hand ends that state. Lives as long as the form.
class IdentityFieldFiller : public QObject {
    Q_OBJECT

public:
    using Today = std::function<QDate()>;
    // `today` defaults to today in Asia/Shanghai.
    explicit IdentityFieldFiller(ui::FormBuilder* form, Today today = {});

    bool derived() const { return derived_; }
    // Reads the identity number now (what leaving the field does).
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onValueChanged(const QString& key);

    QPointer<ui::FormBuilder> form_;
    Today today_;
    bool derived_ = false;
    bool filling_ = false;
};

}  // namespace xianyue::customers
