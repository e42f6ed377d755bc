/*
 * Serialises the generic action dialog and its submissions for the trip between a dialog window
 * and the main window, and derives the dialog's sizes. ActionDialogPayload and
 * ModuleActionSubmission each round-trip through toJson and fromJson. The payload reader keeps
 * defaults for missing or mistyped members, while the submission reader rejects an incomplete
 * envelope. Submitted values pass through copyActionValues, which keeps only scalars and
 * well-formed lists. A handler's ActionResult goes back as JSON through actionResultJson, and the
 * text helpers fall back to the dialog title.
 */
#include "client/modules/dialogs/action_dialog_payload.h"

#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_relay.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {

namespace {

constexpr int kInPageDefaultWidth = 560;
constexpr int kWindowWidthAllowance = 80;
constexpr int kShortestWindowWidth = 680;
constexpr int kActionWindowHeight = 720;

// Non-string values, including numbers and null, fall back instead of being converted.
QString textOr(const QJsonObject& object, QStringView key, const QString& fallback) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

// A list entry of a name/value list, reduced to its two texts; nothing for anything else.
std::optional<QJsonObject> pairOf(const QJsonValue& entry) {
    if (!entry.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = entry.toObject();
    const QJsonValue name = object.value(u"name");
    const QJsonValue value = object.value(u"value");
    // A missing value is accepted and becomes an empty text through toString. A numeric or null
    // value rejects the entry.
    if (!name.isString() || !(value.isString() || value.isUndefined())) {
        return std::nullopt;
    }
    return nameValuePair(name.toString(), value.toString());
}

std::optional<QJsonArray> copyList(const QJsonArray& list) {
    const bool allTexts =
        std::all_of(list.begin(), list.end(), [](const QJsonValue& v) { return v.isString(); });
    // A list of plain texts, including an empty list, is kept as is; otherwise every entry must be
    // a pair.
    if (allTexts) {
        return list;
    }
    QJsonArray pairs;
    for (const QJsonValue& entry : list) {
        const std::optional<QJsonObject> pair = pairOf(entry);
        if (!pair) {
            // One bad entry drops the whole list. For example, ["a", {"name":"b"}] fails on "a"
            // because it is not an object.
            return std::nullopt;
        }
        pairs.append(*pair);
    }
    return pairs;
}

}  // namespace

QJsonObject ActionDialogPayload::toJson() const {
    // sections and steps are always written as empty arrays; the optional members below are added
    // only when set.
    QJsonObject object{
        {u"title"_s, title},           {u"subtitle"_s, subtitle},
        {u"width"_s, width},           {u"primaryText"_s, primaryText},
        {u"danger"_s, danger},         {u"fields"_s, modules::toJson(fields)},
        {u"sections"_s, QJsonArray()}, {u"steps"_s, QJsonArray()},
        {u"pageKey"_s, pageKey},       {u"actionLabel"_s, actionLabel},
    };
    if (!secondaryText.isEmpty()) {
        object.insert(u"secondaryText"_s, secondaryText);
    }
    if (!actionKind.isEmpty()) {
        object.insert(u"actionKind"_s, actionKind);
    }
    if (recordId) {
        object.insert(u"recordId"_s, *recordId);
    }
    if (!idempotencyKey.isEmpty()) {
        object.insert(u"idempotencyKey"_s, idempotencyKey);
    }
    return object;
}

ActionDialogPayload ActionDialogPayload::fromJson(const QJsonObject& object) {
    ActionDialogPayload payload;
    payload.title = textOr(object, u"title", payload.title);
    payload.subtitle = textOr(object, u"subtitle", payload.subtitle);
    // A non-empty text width is kept verbatim even if it is not a pixel length. A numeric 760
    // becomes "760px", and anything else keeps "560px".
    if (const QString width = object.value(u"width").toString().trimmed(); !width.isEmpty()) {
        payload.width = width;
    } else if (object.value(u"width").isDouble()) {
        payload.width = QString::number(object.value(u"width").toInt()) + u"px"_s;
    }
    // An empty or non-string primaryText keeps the default "确认".
    if (const QString primary = object.value(u"primaryText").toString(); !primary.isEmpty()) {
        payload.primaryText = primary;
    }
    payload.secondaryText = textOr(object, u"secondaryText", QString());
    payload.danger = core::json::isSet(object.value(u"danger"));
    payload.fields = formFieldsFromJson(object.value(u"fields").toArray());
    payload.pageKey = textOr(object, u"pageKey", QString());
    payload.actionLabel = textOr(object, u"actionLabel", QString());
    payload.actionKind = textOr(object, u"actionKind", QString());
    // A whitespace-only record id counts as absent; a non-blank one is stored untrimmed.
    if (const auto id = core::json::toText(object.value(u"recordId"));
        id && !id->trimmed().isEmpty()) {
        payload.recordId = *id;
    }
    payload.idempotencyKey = textOr(object, u"idempotencyKey", QString());
    return payload;
}

std::optional<int> dialogWidthPixels(const QString& width) {
    // Accepts an optional decimal part, an optional "px" suffix and surrounding spaces. " 760.9 px
    // " matches and yields 760 after truncation, while "50%" or "760 pt" do not.
    static const QRegularExpression pixels(u"^\\s*(\\d+(?:\\.\\d+)?)\\s*(?:px)?\\s*$"_s);
    const QRegularExpressionMatch match = pixels.match(width);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const double value = match.captured(1).toDouble();
    // Zero and values above 100000 are rejected, so "0px" falls back to the default width.
    if (value <= 0 || value > 100'000) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

int inPageDialogWidth(const ActionDialogPayload& payload) {
    return dialogWidthPixels(payload.width).value_or(kInPageDefaultWidth);
}

QSize actionWindowSize(const ActionDialogPayload& payload) {
    const std::optional<int> pixels = dialogWidthPixels(payload.width);
    // For example, "760px" gives 840, and "400px" gives 480, which is raised to 680.
    const int width = pixels ? std::max(*pixels + kWindowWidthAllowance, kShortestWindowWidth)
                             : kShortestWindowWidth;
    return {width, kActionWindowHeight};
}

QJsonObject copyActionValues(const QJsonObject& values) {
    QJsonObject copy;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QJsonValue value = it.value();
        // Null, undefined and object values are dropped; arrays survive only when copyList accepts
        // them.
        if (value.isString() || value.isDouble() || value.isBool()) {
            copy.insert(it.key(), value);
        } else if (value.isArray()) {
            if (const auto list = copyList(value.toArray())) {
                copy.insert(it.key(), *list);
            }
        }
    }
    return copy;
}

QString makeSubmissionId() {
    return core::makeRequestId(u"module-action");
}

QJsonObject ModuleActionSubmission::toJson() const {
    return {
        {u"dialog"_s, dialog.toJson()},
        {u"values"_s, values},
        {u"submissionId"_s, submissionId},
        {u"sourceWindowLabel"_s, sourceWindowLabel},
    };
}

std::optional<ModuleActionSubmission> ModuleActionSubmission::fromJson(const QJsonObject& object) {
    const QJsonValue dialog = object.value(u"dialog");
    const QJsonValue values = object.value(u"values");
    // Both ids are trimmed before the emptiness check and stored trimmed, so a blank id rejects
    // the submission.
    const QString submissionId = object.value(u"submissionId").toString().trimmed();
    const QString source = object.value(u"sourceWindowLabel").toString().trimmed();
    if (!dialog.isObject() || !values.isObject() || submissionId.isEmpty() || source.isEmpty()) {
        return std::nullopt;
    }
    return ModuleActionSubmission{ActionDialogPayload::fromJson(dialog.toObject()),
                                  copyActionValues(values.toObject()), submissionId, source};
}

QJsonObject actionResultJson(const QString& submissionId, const ActionResult& result) {
    QJsonObject answer = result.extra;
    // These three keys are inserted after extra is copied, so same-named keys in extra are
    // overwritten.
    answer.insert(u"submissionId"_s, submissionId);
    answer.insert(u"success"_s, result.success);
    answer.insert(u"message"_s, result.message);
    return answer;
}

QString actionFailureText(const ActionDialogPayload& payload, const QString& message) {
    const QString trimmed = message.trimmed();
    // A whitespace-only message counts as empty and gives the title-based text.
    return trimmed.isEmpty() ? payload.title + u"失败"_s : trimmed;
}

QString actionSuccessText(const ActionDialogPayload& payload, const QString& message) {
    const QString trimmed = message.trimmed();
    return trimmed.isEmpty() ? payload.title + u"已保存"_s : trimmed;
}

}  // namespace xianyue::modules
