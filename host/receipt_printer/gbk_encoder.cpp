#include "host/receipt_printer/gbk_encoder.h"

#include "host/receipt_printer/code_page_936.h"

#include <algorithm>
#include <iterator>

namespace host {

namespace {

struct ReassignedCode {
    char16_t character;
    quint16 code;
};

// Two-byte codes that GB18030 (2005, and 2022 for the vertical forms and the last eight
// ideographs) gave to standard characters where code page 936 still has private-use characters.
// The WHATWG index follows GB18030, so these characters encode, and the private-use characters
// that code page 936 puts on the same codes do not. Sorted by character.
constexpr ReassignedCode kReassigned[] = {
    {0x01F9, 0xA8BF}, {0x1E3F, 0xA8BC}, {0x2E81, 0xFE50}, {0x2E84, 0xFE54}, {0x2E88, 0xFE57},
    {0x2E8B, 0xFE58}, {0x2E8C, 0xFE5D}, {0x2E97, 0xFE5E}, {0x2EA7, 0xFE6B}, {0x2EAA, 0xFE6E},
    {0x2EAE, 0xFE71}, {0x2EB3, 0xFE73}, {0x2EB6, 0xFE74}, {0x2EB7, 0xFE75}, {0x2EBB, 0xFE79},
    {0x2ECA, 0xFE84}, {0x2FF0, 0xA98A}, {0x2FF1, 0xA98B}, {0x2FF2, 0xA98C}, {0x2FF3, 0xA98D},
    {0x2FF4, 0xA98E}, {0x2FF5, 0xA98F}, {0x2FF6, 0xA990}, {0x2FF7, 0xA991}, {0x2FF8, 0xA992},
    {0x2FF9, 0xA993}, {0x2FFA, 0xA994}, {0x2FFB, 0xA995}, {0x303E, 0xA989}, {0x3447, 0xFE56},
    {0x3473, 0xFE55}, {0x359E, 0xFE5A}, {0x360E, 0xFE5C}, {0x361A, 0xFE5B}, {0x3918, 0xFE60},
    {0x396E, 0xFE5F}, {0x39CF, 0xFE62}, {0x39D0, 0xFE65}, {0x39DF, 0xFE63}, {0x3A73, 0xFE64},
    {0x3B4E, 0xFE68}, {0x3C6E, 0xFE69}, {0x3CE0, 0xFE6A}, {0x4056, 0xFE6F}, {0x415F, 0xFE70},
    {0x4337, 0xFE72}, {0x43AC, 0xFE78}, {0x43B1, 0xFE77}, {0x43DD, 0xFE7A}, {0x44D6, 0xFE7B},
    {0x464C, 0xFE7D}, {0x4661, 0xFE7C}, {0x4723, 0xFE80}, {0x4729, 0xFE81}, {0x477C, 0xFE82},
    {0x478D, 0xFE83}, {0x4947, 0xFE85}, {0x497A, 0xFE86}, {0x497D, 0xFE87}, {0x4982, 0xFE88},
    {0x4983, 0xFE89}, {0x4985, 0xFE8A}, {0x4986, 0xFE8B}, {0x499B, 0xFE8D}, {0x499F, 0xFE8C},
    {0x49B6, 0xFE8F}, {0x49B7, 0xFE8E}, {0x4C77, 0xFE96}, {0x4C9F, 0xFE93}, {0x4CA0, 0xFE94},
    {0x4CA1, 0xFE95}, {0x4CA2, 0xFE97}, {0x4CA3, 0xFE92}, {0x4D13, 0xFE98}, {0x4D14, 0xFE99},
    {0x4D15, 0xFE9A}, {0x4D16, 0xFE9B}, {0x4D17, 0xFE9C}, {0x4D18, 0xFE9D}, {0x4D19, 0xFE9E},
    {0x4DAE, 0xFE9F}, {0x9FB4, 0xFE59}, {0x9FB5, 0xFE61}, {0x9FB6, 0xFE66}, {0x9FB7, 0xFE67},
    {0x9FB8, 0xFE6D}, {0x9FB9, 0xFE7E}, {0x9FBA, 0xFE90}, {0x9FBB, 0xFEA0}, {0xFE10, 0xA6D9},
    {0xFE11, 0xA6DB}, {0xFE12, 0xA6DA}, {0xFE13, 0xA6DC}, {0xFE14, 0xA6DD}, {0xFE15, 0xA6DE},
    {0xFE16, 0xA6DF}, {0xFE17, 0xA6EC}, {0xFE18, 0xA6ED}, {0xFE19, 0xA6F3},
};
static_assert(std::ranges::is_sorted(kReassigned, {}, &ReassignedCode::character));

// Codes code page 936 produces that the WHATWG encoder never does: A2E3 decodes to the euro
// sign, which encodes as 0x80, and A3A0 belongs to U+E5E5, which the standard excludes.
constexpr quint16 kNeverProduced[] = {0xA2E3, 0xA3A0};

std::optional<quint16> reassignedCodeOf(char16_t character) {
    const auto it =
        std::ranges::lower_bound(kReassigned, character, {}, &ReassignedCode::character);
    if (it != std::end(kReassigned) && it->character == character) {
        return it->code;
    }
    return std::nullopt;
}

bool isCodeWhatwgWithholds(quint16 code) {
    return std::ranges::find(kReassigned, code, &ReassignedCode::code) != std::end(kReassigned) ||
           std::ranges::find(kNeverProduced, code) != std::end(kNeverProduced);
}

bool isTwoByteGbkCode(quint16 code) {
    const int lead = code >> 8;
    const int trail = code & 0xFF;
    return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

}  // namespace

std::optional<QByteArray> encodeGbk(QStringView text) {
    constexpr char16_t kEuroSign = 0x20AC;
    CodePage936 codePage;
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const QChar qc : text) {
        const char16_t character = qc.unicode();
        if (character < 0x80) {
            out.append(char(character));
            continue;
        }
        if (character == kEuroSign) {
            out.append(char(0x80));
            continue;
        }
        // Characters outside the Basic Multilingual Plane have no two-byte code.
        if (qc.isSurrogate()) {
            return std::nullopt;
        }
        std::optional<quint16> code = reassignedCodeOf(character);
        if (!code) {
            code = codePage.twoByteCode(character);
            if (!code || !isTwoByteGbkCode(*code) || isCodeWhatwgWithholds(*code)) {
                return std::nullopt;
            }
        }
        out.append(char(*code >> 8));
        out.append(char(*code & 0xFF));
    }
    return out;
}

}  // namespace host
