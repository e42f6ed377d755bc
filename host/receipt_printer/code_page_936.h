#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>

namespace host {

// The platform's code page 936 (GBK as Windows and ICU define it). It is the base of our GBK
// encoder, which corrects the characters where it differs from the WHATWG GBK encoder.
class CodePage936 {
public:
    CodePage936();
    ~CodePage936();
    CodePage936(const CodePage936&) = delete;
    CodePage936& operator=(const CodePage936&) = delete;

    // The two-byte code of one character (lead byte high), or nullopt when the code page has no
    // two-byte code for it.
    std::optional<quint16> twoByteCode(char16_t character);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
