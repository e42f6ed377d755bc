/*
 * Checks account settings input and returns the warning for the first rule that fails, or empty
 * text when the input passes. The order of the tests decides which single warning is shown.
 */
#include "client/core/session/account_settings_rules.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace xianyue::core::account_settings {

bool isAcceptedAvatarType(const QString& mimeType) {
    // Compares the trimmed, lowercased type, so "IMAGE/WEBP" passes and an empty type fails.
    static const QStringList accepted{u"image/jpeg"_s, u"image/png"_s, u"image/webp"_s};
    return accepted.contains(mimeType.trimmed().toLower());
}

QString avatarProblem(const QString& mimeType, qint64 sizeBytes) {
    if (!isAcceptedAvatarType(mimeType)) {
        return u"仅支持 JPG、PNG、WEBP 格式头像"_s;
    }
    // The limit is inclusive: exactly 5 * 1024 * 1024 bytes passes, and one byte more fails.
    if (sizeBytes > kMaxAvatarBytes) {
        return u"头像文件不能超过 5MB"_s;
    }
    return {};
}

QString nameProblem(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return u"请输入姓名"_s;
    }
    if (trimmed.size() > kMaxNameLength) {
        return u"姓名不能超过 100 个字符"_s;
    }
    return {};
}

QString passwordChangeProblem(const QString& oldPassword, const QString& newPassword,
                              const QString& confirmation) {
    if (oldPassword.isEmpty() || newPassword.isEmpty() || confirmation.isEmpty()) {
        return u"请完整填写密码信息"_s;
    }
    if (newPassword != confirmation) {
        return u"两次输入的新密码不一致"_s;
    }
    // Sizes count UTF-16 units; "Abc12345" has 8 and passes.
    if (newPassword.size() < kMinPasswordLength || newPassword.size() > kMaxPasswordLength) {
        return u"新密码长度需为 8 至 72 个字符"_s;
    }
    bool upper = false;
    bool lower = false;
    bool digit = false;
    // Only ASCII letters and digits count toward the three required kinds; other characters are
    // allowed but satisfy none of them.
    for (const QChar c : newPassword) {
        upper = upper || (c >= u'A' && c <= u'Z');
        lower = lower || (c >= u'a' && c <= u'z');
        digit = digit || (c >= u'0' && c <= u'9');
    }
    if (!upper || !lower || !digit) {
        return u"新密码需包含大写字母、小写字母和数字"_s;
    }
    return {};
}

}  // namespace xianyue::core::account_settings
