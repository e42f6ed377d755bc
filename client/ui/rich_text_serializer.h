#pragma once

#include <QString>

class QTextDocument;

namespace xianyue::ui {

// Writes a rich-text document as the markup descriptions keep: p and h1–h4 blocks (with their
// alignment as `text-align`), ul and ol lists of li, strong, em and u for bold, italic and
// underlined runs, a for links, img for pictures and br for line breaks inside a block.
//
// Qt's own HTML export describes formatting with styled spans, which the cleaning rule strips;
// this writer uses the elements the rule keeps, so bold and italic survive a save. The result is
// meant to be passed through cleanRichText like every value leaving the editor.
QString serializeRichText(const QTextDocument& document);

}  // namespace xianyue::ui
