#pragma once

#include <QString>

namespace xianyue::ui {

// Cleans rich text (HTML) to the markup descriptions may hold. Every value that goes into or
// comes out of the rich-text editor, and every description shown, passes through here.
//
// - Only a, b, br, div, em, h1–h4, i, img, li, ol, p, span, strong, u and ul survive. script,
//   style, iframe and object are dropped with their content, and so are comments; any other
//   element is replaced by its children.
// - Every attribute goes, except: an img keeps a `src` that is a base64 `data:image/` address of
//   type jpeg, png, gif, webp or bmp, or an absolute http(s) address (else the img is dropped),
//   and gets the alt text "线路描述图片"; an a keeps an `href` that is a base64 PDF data address
//   or an absolute http(s) address, and then opens in a new window without referrer; div, h1–h4
//   and p keep a left, center, right or justify text alignment as their only style.
// - Text is re-escaped; the result is trimmed.
QString cleanRichText(const QString& html);

// The alt text every kept picture gets.
QString richTextImageAlt();

// Whether an address may be a picture's source, or a link's target, in cleaned rich text.
bool isAllowedRichTextImageSource(const QString& address);
bool isAllowedRichTextLink(const QString& address);

}  // namespace xianyue::ui
