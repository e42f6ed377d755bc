/*
 * Holds the base-cost editor's rules that need no widgets, all applied to item amounts kept as
 * typed text. Saving uses draftRefusal() and draftBody(). The total, preview match and status line
 * go through BaseCostAmount, so equal amounts written differently still compare equal.
 */
#include "client/tours/base_cost_draft.h"

#include "client/core/api/api_error.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace xianyue::tours {

std::optional<QString> draftRefusal(const QList<EditorItem>& items) {
    int position = 0;
    for (const EditorItem& item : items) {
        // Positions count from 1, in list order.
        ++position;
        const QString name = item.categoryName.trimmed();
        if (name.isEmpty())
            return u"请填写第 %1 条成本项名称"_s.arg(position);
        // Length is counted in UTF-16 units after trimming.
        if (name.size() > kMaxCategoryNameLength)
            return u"第 %1 条成本项名称不能超过 100 个字符"_s.arg(position);
        if (std::optional<QString> refusal = amountRefusal(item.amount, position))
            return refusal;
        if (item.remark.trimmed().size() > kMaxRemarkLength)
            return u"第 %1 条成本项备注不能超过 500 个字符"_s.arg(position);
    }
    // An empty list never enters the loop, so it is caught here.
    if (items.isEmpty())
        return u"请至少保留一条成本项"_s;
    return std::nullopt;
}

QJsonObject draftBody(const QString& productId, const QList<EditorItem>& items,
                      const QString& remark, std::optional<qint64> version) {
    QJsonArray list;
    int sort = 0;
    for (const EditorItem& item : items) {
        QJsonObject entry{{u"category_name"_s, item.categoryName.trimmed()},
                          {u"amount"_s, BaseCostAmount::normalizedOrSame(item.amount.trimmed())},
                          {u"sort"_s, ++sort}};
        if (!item.remark.trimmed().isEmpty())
            entry.insert(u"remark"_s, item.remark.trimmed());
        list.append(entry);
    }
    QJsonObject body{{u"product_id"_s, productId}, {u"items"_s, list}};
    if (!remark.trimmed().isEmpty())
        body.insert(u"remark"_s, remark.trimmed());
    if (version)
        body.insert(u"version"_s, *version);
    return body;
}

std::optional<BaseCostAmount> editorTotal(const QList<EditorItem>& items) {
    QStringList amounts;
    for (const EditorItem& item : items)
        amounts.append(item.amount);
    return BaseCostAmount::sumOfValid(amounts);
}

bool previewMatches(const AllocationPreview& preview, const QList<EditorItem>& items) {
    const std::optional<BaseCostAmount> previewTotal =
        BaseCostAmount::parseSigned(preview.totalAmount);
    const std::optional<BaseCostAmount> total = editorTotal(items);
    // Totals are compared in fen, so "100" and "100.00" match. A preview total that does not
    // parse, or an item sum that overflows, never matches.
    return previewTotal && total && *previewTotal == *total;
}

StatusLine statusLineOf(bool saved, const std::optional<AllocationPreview>& preview,
                        const QList<EditorItem>& items) {
    if (!saved)
        return {u"保存草稿后可预览；点击确认会自动保存并生成预览。"_s, false};
    if (!preview)
        return {u"尚未生成分摊预览；点击确认会先按当前有效订单生成预览。"_s, false};
    if (previewMatches(*preview, items))
        return {u"预览已完成：%1 笔有效订单可参与分摊。"_s.arg(preview->eligibleOrderCount), true};
    return {u"成本项已变更，需重新生成预览后才能确认分摊。"_s, false};
}

FailureReport failureReportOf(const core::ApiRequestError& error, const QString& fallback) {
    const QString text = error.message().trimmed().isEmpty() ? fallback : error.message().trimmed();
    // A 409 keeps the error's text and asks for a fresh preview. A 403 replaces the text entirely.
    if (error.status() == 409)
        return {text + u"，订单集合或草稿已变化，请重新预览"_s, true};
    if (error.status() == 403)
        return {u"当前账号没有线路基础成本操作权限"_s, false};
    return {text, false};
}

}  // namespace xianyue::tours
