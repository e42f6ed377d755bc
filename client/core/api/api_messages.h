#pragma once

// The request layer's fixed user-facing texts, for the layer itself and for views that build
// their own failures or react to one of them.

#include <QStringView>

namespace xianyue::core::api_messages {

inline constexpr QStringView kConnectionFailed = u"无法连接服务器，请检查网络连接后重试";
inline constexpr QStringView kSessionChanged = u"登录会话已变更，请重新操作";
inline constexpr QStringView kSessionExpired = u"登录状态已失效，请重新登录";
inline constexpr QStringView kUnreadableResponse =
    u"服务器返回的数据无法读取，请稍后重试；若持续出现请联系管理员";
inline constexpr QStringView kRequestIncomplete = u"请求未完成，请检查填写内容和网络连接后重试";
inline constexpr QStringView kValidationFailed = u"提交内容校验失败，请检查必填项和填写格式";
inline constexpr QStringView kWrongCredentials = u"用户名或密码错误，请检查后重新输入";
inline constexpr QStringView kForbidden = u"当前账号无权执行此操作，请联系管理员开通权限";
inline constexpr QStringView kConflict = u"数据已被其他操作更新，请刷新页面后重新提交";
inline constexpr QStringView kTooLarge = u"上传内容超过允许大小，请压缩文件后重试";
inline constexpr QStringView kTooManyRequests = u"操作过于频繁，请稍后再试";
inline constexpr QStringView kServerError = u"服务器处理异常，请稍后重试；若持续出现请联系管理员";
inline constexpr QStringView kDataGone = u"对应数据不存在或已被删除，请重新选择";
inline constexpr QStringView kInvalidSelection = u"选择的数据无效，请重新选择";

}  // namespace xianyue::core::api_messages
