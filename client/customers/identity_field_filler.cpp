/*
 * Watches a form's id_card editor and fills gender, birthday and age from deriveIdentity. It runs
 * on focus-out and as soon as a full-length number is typed. filling_ keeps its own setValue calls
 * from being read as hand edits, and derived_ records whether the three fields currently hold
 * derived values.
 */
#include "client/customers/identity_field_filler.h"

#include "client/core/common/dates.h"
#include "client/customers/identity_number.h"
#include "client/ui/form_builder.h"

#include <QEvent>

namespace xianyue::customers {

using namespace Qt::StringLiterals;

namespace {

constexpr int kFullLength = 18;

}  // namespace

// The filler is parented to the form and holds it through a QPointer, so every later call checks
// the form is still there.
IdentityFieldFiller::IdentityFieldFiller(ui::FormBuilder* form, Today today)
    : QObject(form), form_(form), today_(today ? std::move(today) : Today(&core::todayInShanghai)) {
    if (QWidget* editor = form->editor(u"id_card"_s))
        editor->installEventFilter(this);
    connect(form, &ui::FormBuilder::valueChanged, this,
            [this](const QString& key, const QVariant&) { onValueChanged(key); });
}

void IdentityFieldFiller::apply() {
    if (!form_)
        return;
    const std::optional<IdentityFacts> facts =
        deriveIdentity(form_->value(u"id_card"_s).toString(), today_());
    // Without a valid number, fields the user filled by hand are left alone.
    if (!facts && !derived_)
        return;
    filling_ = true;
    if (facts) {
        form_->setValue(u"gender"_s, facts->gender);
        form_->setValue(u"birthday"_s, core::dayText(facts->birthday));
        form_->setValue(u"age_display"_s, QString::number(facts->age));
    } else {
        form_->setValue(u"gender"_s, QString());
        form_->setValue(u"birthday"_s, QString());
        form_->setValue(u"age_display"_s, u"-"_s);
    }
    filling_ = false;
    // Set after the writes, because those writes would otherwise pass through onValueChanged.
    derived_ = facts.has_value();
}

bool IdentityFieldFiller::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut)
        apply();
    return QObject::eventFilter(watched, event);
}

void IdentityFieldFiller::onValueChanged(const QString& key) {
    if (filling_ || !form_)
        return;
    // A hand edit of gender or birthday ends the derived state, so a later invalid number clears
    // nothing.
    if (key == u"gender" || key == u"birthday") {
        derived_ = false;
    } else if (key == u"id_card" &&
               normalizeIdentityNumber(form_->value(key).toString()).size() == kFullLength) {
        apply();
    }
}

}  // namespace xianyue::customers
