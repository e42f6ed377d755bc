#pragma once

#include "client/tours/base_cost_amount.h"
#include "client/tours/base_cost_record.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace xianyue::core {
class ApiRequestError;
}

// The rules of the base-cost editor that need no widgets: validation, the draft body, the
// editor's total, whether a preview still matches, the status line and the failure texts.
namespace xianyue::tours {

struct EditorItem {
    QString key;  // local, so rows keep their identity while edited
    QString categoryName;
    QString amount;
    QString remark;
};

inline constexpr int kMaxCategoryNameLength = 100;
inline constexpr int kMaxRemarkLength = 500;

// The first refusal, item by item in order; nothing when the draft may be saved.
std::optional<QString> draftRefusal(const QList<EditorItem>& items);

// The body of create-pool (no version) and update-draft (with the sheet's version).
QJsonObject draftBody(const QString& productId, const QList<EditorItem>& items,
                      const QString& remark, std::optional<qint64> version);

// The exact sum of the valid item amounts; nothing only on overflow.
std::optional<BaseCostAmount> editorTotal(const QList<EditorItem>& items);

// The preview's total, normalised, equals the normalised sum of the items.
bool previewMatches(const AllocationPreview& preview, const QList<EditorItem>& items);

// The line under the editor; `ready` when confirmation may go ahead.
struct StatusLine {
    QString text;
    bool ready = false;
};
StatusLine statusLineOf(bool saved, const std::optional<AllocationPreview>& preview,
                        const QList<EditorItem>& items);

// How a failure is reported: 409 clears the previews and tells to preview again, 403 its fixed
// text, else the error's text or the step's default.
struct FailureReport {
    QString text;
    bool clearsPreviews = false;
};
FailureReport failureReportOf(const core::ApiRequestError& error, const QString& fallback);

}  // namespace xianyue::tours
