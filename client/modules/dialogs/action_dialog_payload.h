#pragma once

// The data that describes one generic action form, what a dialog window sends the main window
// when the user submits it, and what a handler of such a submission answers.

#include "client/modules/form_field.h"

#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace xianyue::modules {

struct ActionDialogPayload {
    QString title;
    QString subtitle;
    QString width = QStringLiteral("560px");  // e.g. "760px"
    QString primaryText = QStringLiteral("确认");
    QString secondaryText;  // optional extra button that only closes the dialog
    bool danger = false;
    QList<FormField> fields;
    // `sections` and `steps` travel as empty lists; no form uses them.
    QString pageKey;      // the page that handles the submission
    QString actionLabel;  // the action that opened the form
    QString actionKind;
    std::optional<QString> recordId;  // absent for page actions
    // Made when a form that creates money or stock records opens, and sent back with every
    // submission of that form: its retries reuse it, another form on the same record does not.
    QString idempotencyKey;

    QJsonObject toJson() const;
    // Missing members keep their defaults; a record id given as a number becomes its text.
    static ActionDialogPayload fromJson(const QJsonObject& object);

    friend bool operator==(const ActionDialogPayload&, const ActionDialogPayload&) = default;
};

// The form's width in pixels when `width` is a pixel length ("760px" or "760"), else nothing.
std::optional<int> dialogWidthPixels(const QString& width);
// The width of the form inside a page: the payload's pixels, else 560.
int inPageDialogWidth(const ActionDialogPayload& payload);
// The size of the form's own window: width = the payload's pixels + 80, at least 680 (680 when
// the width is missing or not a number), height 720.
QSize actionWindowSize(const ActionDialogPayload& payload);
inline constexpr QSize kActionWindowMinimumSize{640, 520};

// The values a submission carries on: texts, numbers, true/false, lists of texts and lists of
// name/value pairs (each reduced to its `name` and `value` texts). Anything else is dropped.
QJsonObject copyActionValues(const QJsonObject& values);

// "module-action-" + the current time in base 36 + "-" + six random base-36 characters.
QString makeSubmissionId();

// A dialog window's submission of a generic form to the main window.
struct ModuleActionSubmission {
    ActionDialogPayload dialog;
    QJsonObject values;
    QString submissionId;
    QString sourceWindowLabel;

    QJsonObject toJson() const;
    // Nothing unless `dialog` and `values` are objects and `submissionId` and `sourceWindowLabel`
    // are non-empty texts.
    static std::optional<ModuleActionSubmission> fromJson(const QJsonObject& object);
};

// What the handler of a submission ends with. `extra` travels with the answer.
struct ActionResult {
    bool success = false;
    QString message;
    QJsonObject extra;
};

// The answer to a submission: `extra`, then `submissionId`, `success` and `message`.
QJsonObject actionResultJson(const QString& submissionId, const ActionResult& result);

// The text a failed action shows: its message, else "{title}失败".
QString actionFailureText(const ActionDialogPayload& payload, const QString& message);
// The text a successful action shows: its message, else "{title}已保存".
QString actionSuccessText(const ActionDialogPayload& payload, const QString& message);

}  // namespace xianyue::modules
