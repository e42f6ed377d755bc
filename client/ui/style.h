#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

class QApplication;
class QWidget;

namespace xianyue::ui {

// The five tones of cards, tags and records. A tone only selects a colour.
enum class Tone { Neutral, Success, Info, Warn, Vip, Danger };

// Reads a tone name ("success", "info", "warn", "vip", "danger"); anything else is Neutral.
Tone toneFromName(QStringView name);
QString toneName(Tone tone);

// Colours of the theme, kept in one place for the widgets that paint themselves.
namespace theme {
inline constexpr QRgb primary = 0x2563eb;
inline constexpr QRgb primaryHover = 0x1d4ed8;
inline constexpr QRgb primaryTint = 0xeef4ff;
inline constexpr QRgb ground = 0xf3f5f9;
inline constexpr QRgb card = 0xffffff;
inline constexpr QRgb line = 0xe4e8ef;
inline constexpr QRgb fieldLine = 0xd5dbe5;
inline constexpr QRgb text = 0x1f2937;
inline constexpr QRgb secondaryText = 0x5b6678;
inline constexpr QRgb mutedText = 0x8a94a6;
inline constexpr QRgb headerGround = 0xf7f9fc;
inline constexpr QRgb rowHover = 0xf5f8ff;
inline constexpr QRgb rowSelected = 0xeef4ff;
inline constexpr QRgb navy = 0x0f1e3d;
inline constexpr int spacing = 8;
inline constexpr int radius = 6;
inline constexpr int rowHeight = 44;
inline constexpr int headerHeight = 42;
}  // namespace theme

// The strong colour of a tone (text and accents) and its light ground (tags, toasts).
QColor toneColor(Tone tone);
QColor toneGround(Tone tone);

// The UI font family of this platform: "Microsoft YaHei UI" on Windows, "Noto Sans CJK SC"
// elsewhere. Each platform has its own implementation file.
QString defaultUiFontFamily();

// Applies the program's look to the application: the Fusion style with a light palette, the
// platform font, the style sheet and the window icon. Call once, right after the QApplication
// exists and before the first window shows.
void applyAppStyle(QApplication& app);

// Sets a dynamic property that the style sheet selects on (e.g. "tone", "variant", "invalid")
// and re-polishes the widget and its children so the new look shows at once. Meant for small
// widgets (tags, cards, fields), not for whole pages.
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);

}  // namespace xianyue::ui
