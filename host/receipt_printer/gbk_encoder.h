#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

namespace host {

// GBK as the WHATWG Encoding Standard's encoder defines it: ASCII as it is, the euro sign as the
// single byte 0x80, every other character as its two-byte code in the gb18030 index. Returns
// nullopt when the text holds any character GBK cannot represent (emoji, most symbols outside
// Chinese use): the printer must never print a replacement character.
std::optional<QByteArray> encodeGbk(QStringView text);

}  // namespace host
