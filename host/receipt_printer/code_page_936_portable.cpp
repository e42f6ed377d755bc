/*
 * Looks up code page 936 two-byte codes through Qt's "GBK" converter. The stateless encoder in
 * Impl lives as long as the object; when Qt lacks the converter, construction warns and every
 * lookup returns nullopt.
 */
#include "host/receipt_printer/code_page_936.h"

#include <QStringEncoder>

namespace host {

// Qt reaches code page 936 through ICU under the name "GBK".
struct CodePage936::Impl {
    QStringEncoder encoder{"GBK", QStringConverter::Flag::Stateless};
};

CodePage936::CodePage936() : impl_(std::make_unique<Impl>()) {
    if (!impl_->encoder.isValid()) {
        qWarning("GBK 编码器不可用：Qt 未提供 GBK 转换");
    }
}

CodePage936::~CodePage936() = default;

std::optional<quint16> CodePage936::twoByteCode(char16_t character) {
    QStringEncoder& encoder = impl_->encoder;
    if (!encoder.isValid()) {
        return std::nullopt;
    }
    const QStringView input(&character, 1);
    char buffer[32];
    Q_ASSERT(encoder.requiredSpace(1) <= qsizetype(sizeof buffer));
    const char* end = encoder.appendToBuffer(buffer, input);
    // Resetting clears the error flag so one unencodable character does not fail later lookups.
    if (encoder.hasError()) {
        encoder.resetState();
        return std::nullopt;
    }
    if (end - buffer != 2) {
        return std::nullopt;
    }
    return quint16(uchar(buffer[0]) << 8 | uchar(buffer[1]));
}

}  // namespace host
