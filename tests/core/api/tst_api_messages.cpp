/*
 * Data-driven Qt tests for the client's error-text helpers, which turn raw server failures into
 * Chinese messages for users. The helpers covered are key normalising and field labels, message
 * translation, validator-tag text, flattening of field-error JSON, the combined message chosen
 * from path, status, message and errors, and capability-refusal text. Each slot pair works the
 * same way: a `_data` function builds named rows, and its partner fetches the columns and compares
 * one helper call against the expected text. JSON inputs are written as text and turned into
 * `QJsonValue` by `parsed`, and the status column uses the text sentinels `absent` and `nan`.
 */
#include "client/core/api/api_messages.h"
#include "client/core/api/error_messages.h"
#include "client/core/api/field_labels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace xianyue::core;

namespace {

// Turns a row's JSON text into a value. Empty text gives a default `QJsonValue`, which is null, so
// an empty errors column behaves like the `null` row.
QJsonValue parsed(const QString& json) {
    if (json.isEmpty()) {
        return {};
    }
    // Wrapping the text in array brackets lets a bare scalar such as `null` or `5` parse, since a
    // JSON document's top level must be an array or object. Text that fails to parse leaves the
    // array empty, and `at(0)` then yields an undefined value.
    const QJsonDocument document = QJsonDocument::fromJson(u"[%1]"_s.arg(json).toUtf8());
    return document.array().at(0);
}

// Sentinel for the status column meaning the request has no status code at all. `errorMessage`
// maps it to an empty optional.
const QString kNoStatus = u"absent"_s;

}  // namespace

// Each `_data` slot feeds the slot of the same name without the suffix, and QTest runs that slot
// once per row.
class ApiMessagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normaliseKey_data();
    void normaliseKey();
    void translateMessage_data();
    void translateMessage();
    void validationTags_data();
    void validationTags();
    void flattenFieldErrors_data();
    void flattenFieldErrors();
    void errorMessage_data();
    void errorMessage();
    void capabilityMessage_data();
    void capabilityMessage();
};

// The rows expect keys to be lower-cased into snake case after keeping only the segment after the
// last dot. Unknown keys get the generic label `相关字段`.
void ApiMessagesTest::normaliseKey_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("normalised");
    QTest::addColumn<QString>("label");

    // `StartDate` splits at the inner capital into `start_date`, which has the label `开始日期`.
    QTest::newRow("camel case") << u"StartDate"_s << u"start_date"_s << u"开始日期"_s;
    QTest::newRow("dotted path keeps last part")
        << u"req.customerIDs"_s << u"customer_ids"_s << u"客户"_s;
    // The last dotted segment `id_card` is kept, so the `tourists[0]` index never reaches the
    // result.
    QTest::newRow("indexed member") << u"tourists[0].id_card"_s << u"id_card"_s << u"身份证号码"_s;
    // With no dot, the bracket becomes an underscore and the closing bracket disappears, so
    // `items[0]` becomes `items_0`.
    QTest::newRow("brackets become underscores") << u"items[0]"_s << u"items_0"_s << u"相关字段"_s;
    QTest::newRow("dashes and padding")
        << u"  --Travel-Start-Date-- "_s << u"travel_start_date"_s << u"出行开始日期"_s;
    // An underscore also goes between a digit and a following capital: `address2Line` becomes
    // `address2_line`.
    QTest::newRow("digit before capital")
        << u"address2Line"_s << u"address2_line"_s << u"相关字段"_s;
    QTest::newRow("empty") << QString() << QString() << u"相关字段"_s;
}

// `label` receives the raw key, not the normalised one, so each row also checks that `label` does
// its own normalising.
void ApiMessagesTest::normaliseKey() {
    QFETCH(QString, key);
    QFETCH(QString, normalised);
    QFETCH(QString, label);
    QCOMPARE(field_labels::normaliseKey(key), normalised);
    QCOMPARE(field_labels::label(key), label);
}

// `fieldKey` names the field the message belongs to. It is empty when the message stands alone,
// and an empty expected value means nothing should be shown.
void ApiMessagesTest::translateMessage_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("fieldKey");
    QTest::addColumn<QString>("expected");

    QTest::newRow("blank") << u"   "_s << QString() << QString();
    // The field name inside the validator report gets its label, the tag gets its text, and the
    // two are joined by a full-width colon.
    QTest::newRow("validator report")
        << u"Key: 'CreateReq.StartDate' Error:Field validation for 'StartDate' failed on the 'required' tag"_s
        << QString() << u"开始日期：不能为空"_s;
    // Each report line is translated on its own and the results are joined with `；`. Here the
    // `email` and `lte` tags map to the format text and the too-large text.
    QTest::newRow("two validator reports")
        << u"Key: 'R.Email' Error:Field validation for 'Email' failed on the 'email' tag\n"
           u"Key: 'R.Budget' Error:Field validation for 'Budget' failed on the 'lte' tag"_s
        << QString() << u"邮箱：邮箱格式不正确；预算：数值过大，请检查后重试"_s;
    QTest::newRow("eof") << u"EOF"_s << QString() << u"请求内容不能为空，请填写后重试"_s;
    QTest::newRow("unexpected eof")
        << u"unexpected EOF while reading"_s << QString() << u"请求内容不能为空，请填写后重试"_s;
    QTest::newRow("unmarshal")
        << u"json: cannot unmarshal string into Go struct field .amount of type float64"_s
        << QString() << u"填写内容格式不正确，请检查数字、日期和选项后重试"_s;
    QTest::newRow("scheme") << u"url must use http or https"_s << QString()
                            << u"必须使用 http 或 https 地址"_s;
    // The message contains both the non-zero UUID wording and `required`. The invalid-selection
    // text is expected, so the UUID case must be checked before the required case.
    QTest::newRow("zero uuid before required")
        << u"customer_id must be a non-zero UUID and is required"_s << QString()
        << u"选择的数据无效，请重新选择"_s;
    QTest::newRow("duplicate") << u"Duplicate entry for phone"_s << QString()
                               << u"已存在相同数据，请勿重复提交"_s;
    QTest::newRow("not found") << u"record not found"_s << QString()
                               << api_messages::kDataGone.toString();
    QTest::newRow("required names the field")
        << u"name is required"_s << QString() << u"名称：不能为空"_s;
    // Both `name` and `customer_name` occur in the message, and the longer key wins, giving
    // `客户姓名`.
    QTest::newRow("required prefers the longest key")
        << u"name or customer_name required"_s << QString() << u"客户姓名：不能为空"_s;
    // With a field key, `required` gives only the bare `不能为空`, leaving the label to the caller.
    QTest::newRow("required with field key")
        << u"required"_s << u"customer_name"_s << u"不能为空"_s;
    // A field key of `errors` counts as no field, so the long generic required text is expected
    // instead of the bare one.
    QTest::newRow("required without any field")
        << u"required"_s << u"errors"_s << u"必填内容不能为空，请检查标有必填的输入项"_s;
    QTest::newRow("invalid names the field")
        << u"Phone is invalid"_s << QString() << u"联系电话：格式不正确"_s;
    // Unlike the row above, a bare `invalid` with a field key names no field and falls back to the
    // generic incorrect text.
    QTest::newRow("invalid with field key")
        << u"invalid"_s << u"phone"_s << u"填写内容不正确，请检查后重试"_s;
    QTest::newRow("english without field") << u"something broke"_s << QString() << QString();
    // Chinese text is kept, but known keys in it are replaced by their labels regardless of case,
    // as `END_DATE` shows.
    QTest::newRow("chinese with keys labelled")
        << u"start_date 不能晚于 END_DATE"_s << QString() << u"开始日期 不能晚于 结束日期"_s;
    // A key matches only as a whole word, so `customer_names` and `id_card2` are left alone.
    QTest::newRow("keys only as whole words") << u"customer_names 与 id_card2 无效"_s << QString()
                                              << u"customer_names 与 id_card2 无效"_s;
    // Chinese text that carries database or panic details is suppressed and gives empty output.
    QTest::newRow("internals are never shown")
        << u"数据库错误: sql: no rows"_s << QString() << QString();
    // The same kind of suppressed text with a field key gives the generic incorrect text instead
    // of nothing.
    QTest::newRow("internals with field key")
        << u"panic: 运行错误"_s << u"amount"_s << u"填写内容不正确，请检查后重试"_s;
}

void ApiMessagesTest::translateMessage() {
    QFETCH(QString, message);
    QFETCH(QString, fieldKey);
    QFETCH(QString, expected);
    QCOMPARE(error_messages::translateMessage(message, fieldKey), expected);
}

// The rows expect tag lookup to ignore case, as `UUID4` shows. An unknown tag such as `e164` gets
// the generic does-not-meet-requirements text.
void ApiMessagesTest::validationTags_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expected");

    QTest::newRow("required_if") << u"required_if"_s << u"不能为空"_s;
    QTest::newRow("upper case uuid4") << u"UUID4"_s << u"选择的数据无效，请重新选择"_s;
    QTest::newRow("min") << u"min"_s << u"未达到最小长度或最小值要求"_s;
    QTest::newRow("max") << u"max"_s << u"超过允许的最大长度或最大值"_s;
    QTest::newRow("oneof") << u"oneof"_s << u"选项不在允许范围内，请重新选择"_s;
    // `gt` means the value had to be larger, so the text says it is too small; `lt` is the
    // reverse.
    QTest::newRow("gt") << u"gt"_s << u"数值过小，请检查后重试"_s;
    QTest::newRow("lt") << u"lt"_s << u"数值过大，请检查后重试"_s;
    QTest::newRow("unknown") << u"e164"_s << u"填写内容不符合要求，请检查后重试"_s;
}

void ApiMessagesTest::validationTags() {
    QFETCH(QString, tag);
    QFETCH(QString, expected);
    QCOMPARE(error_messages::validationTagText(tag), expected);
}

// Each expected entry is one line shown to the user: a field label, a full-width colon and the
// text, or the text alone when no label applies.
void ApiMessagesTest::flattenFieldErrors_data() {
    QTest::addColumn<QString>("errors");
    QTest::addColumn<QStringList>("expected");

    // A map member may hold one text or a list of texts. `invalid` under `phone` becomes the
    // generic incorrect text with the `联系电话` label.
    QTest::newRow("map of text and list")
        << uR"({"customer_name":"required","phone":["invalid"]})"_s
        << QStringList{u"客户姓名：不能为空"_s, u"联系电话：填写内容不正确，请检查后重试"_s};
    // List entries are objects whose text may sit under `message`, `error` or `detail`.
    // Untranslatable English under a field becomes the generic text, the empty `detail` entry is
    // dropped, and `items[0].quantity` is labelled by its last segment.
    QTest::newRow("list of field objects")
        << uR"([{"field":"items[0].quantity","message":"must be >= 1"},{"field":"email","error":"邮箱已被使用"},{"field":"password","detail":""}])"_s
        << QStringList{u"数量：填写内容不正确，请检查后重试"_s, u"邮箱：邮箱已被使用"_s};
    // A list item with no `field` member takes the enclosing key `phone` for its label.
    QTest::newRow("list item without field inherits the key")
        << uR"({"phone":[{"message":"格式错误"}]})"_s << QStringList{u"联系电话：格式错误"_s};
    // The field name `message` is generic, so the item keeps no prefix.
    QTest::newRow("list item with generic key stays bare")
        << uR"([{"field":"message","message":"请稍后再试"}])"_s << QStringList{u"请稍后再试"_s};
    // A lone object with `field` and `message` is read as one entry, not as a map of two keys.
    QTest::newRow("single object entry") << uR"({"field":"phone","message":"手机号重复"})"_s
                                         << QStringList{u"联系电话：手机号重复"_s};
    // The translation already starts with the label `名称`, so no label for `payload` is put in
    // front of it.
    QTest::newRow("translation with a label is not prefixed again")
        << uR"({"payload":"name is required"})"_s << QStringList{u"名称：不能为空"_s};
    QTest::newRow("text already starting with its label")
        << uR"({"phone":"联系电话格式不正确"})"_s << QStringList{u"联系电话格式不正确"_s};
    QTest::newRow("generic member")
        << uR"({"message":"请填写完整"})"_s << QStringList{u"请填写完整"_s};
    // Nested objects are walked down, and the innermost key `id_card` supplies the label.
    QTest::newRow("nested objects")
        << uR"({"tourists":{"id_card":["required"]}})"_s << QStringList{u"身份证号码：不能为空"_s};
    // Under a generic key, English text that cannot be translated gives no line at all.
    QTest::newRow("untranslatable generic text dropped")
        << uR"({"error":"bad thing"})"_s << QStringList();
    // A non-text value under a field becomes the generic incorrect text with that field's label.
    QTest::newRow("number under a field")
        << uR"({"amount":5})"_s << QStringList{u"金额：填写内容不正确，请检查后重试"_s};
    QTest::newRow("null") << u"null"_s << QStringList();
}

void ApiMessagesTest::flattenFieldErrors() {
    QFETCH(QString, errors);
    QFETCH(QStringList, expected);
    QCOMPARE(error_messages::flattenFieldErrors(parsed(errors)), expected);
}

// `fallback` is the caller's text for statuses with no message of their own. An empty fallback
// leads to `kRequestIncomplete`, as a later row shows.
void ApiMessagesTest::errorMessage_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("status");  // a number, "nan", or "absent"
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("errors");
    QTest::addColumn<QString>("expected");

    const QString forbidden = api_messages::kForbidden.toString();
    // The English message has no translation, so the text for status 403 is used.
    QTest::newRow("english message gives the status text")
        << u"customers"_s << u"403"_s << QString() << u"forbidden"_s << QString() << forbidden;
    // Flattened field errors take precedence over the message and are joined with `；`.
    QTest::newRow("field errors win")
        << u"customers"_s << u"422"_s << QString() << u"validation failed"_s
        << uR"({"customer_name":"required","phone":["invalid"]})"_s
        << u"客户姓名：不能为空；联系电话：填写内容不正确，请检查后重试"_s;
    // Maps arrive with their keys in sorted order (the service's JSON encoder sorts them).
    QTest::newRow("only three field errors")
        << u"customers"_s << u"422"_s << QString() << QString()
        << uR"({"email":"required","name":"required","phone":"required","remark":"required"})"_s
        << u"邮箱：不能为空；名称：不能为空；联系电话：不能为空"_s;
    // A validator report in the message is translated just as `translateMessage` does.
    QTest::newRow("validator report in message")
        << u"tours"_s << u"400"_s << QString()
        << u"Key: 'Req.StartDate' Error:Field validation for 'StartDate' failed on the 'required' tag"_s
        << QString() << u"开始日期：不能为空"_s;
    // A 401 on the login path means wrong credentials rather than an expired session.
    QTest::newRow("login 401 without message")
        << u"users/login"_s << u"401"_s << QString() << QString() << QString()
        << api_messages::kWrongCredentials.toString();
    // A leading slash still counts as the login path, and the English message is replaced.
    QTest::newRow("login 401 english message")
        << u"/users/login"_s << u"401"_s << QString() << u"invalid credentials"_s << QString()
        << api_messages::kWrongCredentials.toString();
    // A Chinese message on a login 401 is shown as it is.
    QTest::newRow("login 401 chinese message")
        << u"users/login"_s << u"401"_s << QString() << u"账号已被停用"_s << QString()
        << u"账号已被停用"_s;
    // `admin-users/login` is not the login path, so this 401 means the session expired. The match
    // therefore depends on segment boundaries, not on how the path ends.
    QTest::newRow("401 on a path merely ending like login")
        << u"admin-users/login"_s << u"401"_s << QString() << QString() << QString()
        << api_messages::kSessionExpired.toString();
    // A leading `api/` segment and a query string still leave this as the login path.
    QTest::newRow("401 on login with query")
        << u"api/users/login?next=1"_s << u"401"_s << QString() << QString() << QString()
        << api_messages::kWrongCredentials.toString();
    // A 404 with a not-found message names its subject from the path: `orders` gives `订单`.
    QTest::newRow("404 not found names the order")
        << u"orders/42"_s << u"404"_s << QString() << u"order not found"_s << QString()
        << u"订单不存在或已被删除，请刷新后重试"_s;
    // Both `customers` and `orders` appear in the path, and the first one decides the subject.
    QTest::newRow("404 first subject wins")
        << u"customers/1/orders"_s << u"404"_s << QString() << QString() << QString()
        << u"客户资料不存在或已被删除，请刷新后重试"_s;
    QTest::newRow("404 on /users") << u"/users/9"_s << u"404"_s << QString() << QString()
                                   << QString() << u"员工资料不存在或已被删除，请刷新后重试"_s;
    QTest::newRow("404 on goods") << u"goods/skus/1"_s << u"404"_s << QString() << QString()
                                  << QString() << u"商品或线路资料不存在或已被删除，请刷新后重试"_s;
    QTest::newRow("404 on payment")
        << u"payment-configurations/1"_s << u"404"_s << QString() << QString() << QString()
        << u"财务记录不存在或已被删除，请刷新后重试"_s;
    QTest::newRow("404 on something else")
        << u"files/1"_s << u"404"_s << QString() << QString() << QString()
        << u"请求的数据不存在或已被删除，请刷新后重试"_s;
    // Outside a 404, the not-found message keeps its plain `kDataGone` translation.
    QTest::newRow("not found outside 404 keeps the translation")
        << u"orders/42"_s << u"400"_s << QString() << u"order not found"_s << QString()
        << api_messages::kDataGone.toString();
    // Text as generic as `操作失败` is not shown; the 500 status text replaces it.
    QTest::newRow("generic chinese text") << u"orders"_s << u"500"_s << QString() << u"操作失败"_s
                                          << QString() << api_messages::kServerError.toString();
    QTest::newRow("usable chinese text")
        << u"orders"_s << u"409"_s << QString() << u"订单已被他人修改"_s << QString()
        << u"订单已被他人修改"_s;
    // Status 0 means no response arrived, so the connection-failed text is expected.
    QTest::newRow("status 0") << u"x"_s << u"0"_s << QString() << QString() << QString()
                              << api_messages::kConnectionFailed.toString();
    QTest::newRow("422") << u"x"_s << u"422"_s << QString() << QString() << QString()
                         << api_messages::kValidationFailed.toString();
    QTest::newRow("409") << u"x"_s << u"409"_s << QString() << QString() << QString()
                         << api_messages::kConflict.toString();
    QTest::newRow("413") << u"x"_s << u"413"_s << QString() << QString() << QString()
                         << api_messages::kTooLarge.toString();
    QTest::newRow("429") << u"x"_s << u"429"_s << QString() << QString() << QString()
                         << api_messages::kTooManyRequests.toString();
    QTest::newRow("503") << u"x"_s << u"503"_s << QString() << QString() << QString()
                         << api_messages::kServerError.toString();
    // 418 has no text of its own, so the caller's fallback is used.
    QTest::newRow("other status gives the fallback")
        << u"x"_s << u"418"_s << u"保存失败"_s << QString() << QString() << u"保存失败"_s;
    // No status and an empty fallback lead to `kRequestIncomplete`.
    QTest::newRow("absent status, default fallback")
        << u"x"_s << kNoStatus << QString() << QString() << QString()
        << api_messages::kRequestIncomplete.toString();
    // A NaN status is treated like a missing one, so the fallback is used.
    QTest::newRow("not a finite status")
        << u"x"_s << u"nan"_s << u"加载失败"_s << QString() << QString() << u"加载失败"_s;
}

// Turns the status column into the optional code: `absent` gives no value, `nan` gives a quiet
// NaN, and anything else is read as a number, so `403` becomes 403.0.
void ApiMessagesTest::errorMessage() {
    QFETCH(QString, path);
    QFETCH(QString, status);
    QFETCH(QString, fallback);
    QFETCH(QString, message);
    QFETCH(QString, errors);
    QFETCH(QString, expected);
    std::optional<double> code;
    if (status == u"nan") {
        code = std::numeric_limits<double>::quiet_NaN();
    } else if (status != kNoStatus) {
        code = status.toDouble();
    }
    QCOMPARE(error_messages::errorMessage(path, code, fallback, message, parsed(errors)), expected);
}

// Capability refusals are identified by the message text, while the path picks which feature the
// refusal text names.
void ApiMessagesTest::capabilityMessage_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    // A path with a `refund-eligibility` segment counts as a refund path.
    QTest::newRow("refund eligibility")
        << u"orders/1/refund-eligibility"_s << u"CAPABILITY_REQUIRED"_s
        << u"当前企业未开通游客退款能力，请联系管理员开通后重试"_s;
    // The path matches regardless of case, and the padded message is trimmed before it is
    // compared.
    QTest::newRow("refunds at the end, any case")
        << u"Orders/1/REFUNDS"_s << u" CAPABILITY_REQUIRED "_s
        << u"当前企业未开通游客退款能力，请联系管理员开通后重试"_s;
    // `refunds` followed by a slash is a refund path, and `UNAVAILABLE` gets the refund-specific
    // unavailable text.
    QTest::newRow("refunds followed by a slash")
        << u"orders/1/refunds/2"_s << u"CAPABILITY_UNAVAILABLE"_s
        << u"退款能力校验服务暂不可用，请稍后重试"_s;
    // `refundsummary` only starts with `refunds`, so the generic feature text is expected.
    QTest::newRow("refunds as a word prefix is no refund path")
        << u"orders/1/refundsummary"_s << u"CAPABILITY_REQUIRED"_s
        << u"当前企业未开通此功能，请联系管理员开通后重试"_s;
    QTest::newRow("cost claims") << u"tour-cost-claims"_s << u"CAPABILITY_REQUIRED"_s
                                 << u"当前企业未开通成本报账能力，请联系管理员开通后重试"_s;
    // Cost-claim paths have their own text only for `REQUIRED`; `UNAVAILABLE` gets the generic
    // service text.
    QTest::newRow("cost claims unavailable")
        << u"tour-cost-claims/3"_s << u"CAPABILITY_UNAVAILABLE"_s
        << u"功能校验服务暂不可用，请稍后重试"_s;
    QTest::newRow("other path") << u"coupons"_s << u"CAPABILITY_REQUIRED"_s
                                << u"当前企业未开通此功能，请联系管理员开通后重试"_s;
    // A message that is not a capability code comes back trimmed.
    QTest::newRow("other message trimmed") << u"coupons"_s << u"  库存不足 "_s << u"库存不足"_s;
    QTest::newRow("empty gives the fallback")
        << u"coupons"_s << QString() << api_messages::kRequestIncomplete.toString();
}

void ApiMessagesTest::capabilityMessage() {
    QFETCH(QString, path);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(error_messages::capabilityMessage(path, message), expected);
}

// Builds a `main` that runs every test slot under a `QCoreApplication`, with no GUI. The `.moc`
// include below is needed because the `Q_OBJECT` class is declared in this source file.
QTEST_GUILESS_MAIN(ApiMessagesTest)
#include "tst_api_messages.moc"
