#pragma once

// The checks of the account settings form. Each gives the warning to show, or empty text when
// the input may be sent. The main window applies the same checks to what a dialog window sends.

#include <QString>

namespace xianyue::core::account_settings {

inline constexpr qint64 kMaxAvatarBytes = 5 * 1024 * 1024;
inline constexpr int kMaxNameLength = 100;
inline constexpr int kMinPasswordLength = 8;
inline constexpr int kMaxPasswordLength = 72;

// The picture types an avatar may have.
bool isAcceptedAvatarType(const QString& mimeType);

// `mimeType` is the type judged from the file's content.
QString avatarProblem(const QString& mimeType, qint64 sizeBytes);
QString nameProblem(const QString& name);
QString passwordChangeProblem(const QString& oldPassword, const QString& newPassword,
                              const QString& confirmation);

}  // namespace xianyue::core::account_settings
