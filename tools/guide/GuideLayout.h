#pragma once

#include <QtGlobal>

class QTextDocument;

// The user guide's page layout, applied to the document made from its Markdown.

// Images wider than the text are shown at the text's width.
void FitImages(QTextDocument& document, qreal width);

// Commands and paths must be copied whole from the PDF. Code is set a size smaller than the text;
// a code block keeps its lines as written, and each must fit the page (std::runtime_error names
// one that does not); an inline code text that would be broken across two lines starts a line of
// its own.
void KeepCodeWhole(QTextDocument& document, qreal width);

// No table row is split between two pages: from a row that would be, the table goes on at the
// top of the next page, under its title row again.
void KeepTableRowsWhole(QTextDocument& document);
