#include "host/receipt_printer/code_page_936.h"

#ifdef Q_OS_WIN

#include <qt_windows.h>

namespace host {

// Windows always has code page 936; Qt's own converters may lack it when Qt is built without ICU.
struct CodePage936::Impl {};

CodePage936::CodePage936() : impl_(std::make_unique<Impl>()) {}

CodePage936::~CodePage936() = default;

std::optional<quint16> CodePage936::twoByteCode(char16_t character) {
    const wchar_t input = wchar_t(character);
    char buffer[4];
    BOOL usedDefaultChar = FALSE;
    // No best-fit: a character without its own code must fail, not print as a look-alike.
    const int written = WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, &input, 1, buffer,
                                            int(sizeof buffer), nullptr, &usedDefaultChar);
    if (written != 2 || usedDefaultChar) {
        return std::nullopt;
    }
    return quint16(uchar(buffer[0]) << 8 | uchar(buffer[1]));
}

}  // namespace host

#endif  // Q_OS_WIN
