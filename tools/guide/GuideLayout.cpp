/*
 * Adjusts a QTextDocument in place for printing on pages: pictures are scaled to the width, code
 * is set smaller and kept on its lines, and table rows are kept from being cut by a page end. The
 * functions walk the text blocks and ask the document's layout where things came to lie.
 * KeepTableRowsWhole measures positions on the page, so it belongs after the other two, which
 * change heights, and it needs the document's page size to be set.
 */
#include "GuideLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

bool IsCodeBlock(const QTextBlock& block) {
  // Either property is enough to make a block count as code.
  return block.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage) ||
         block.blockFormat().hasProperty(QTextFormat::BlockCodeFence);
}

bool IsCode(const QTextCharFormat& format) {
  return format.fontFixedPitch() || format.font().fixedPitch();
}

// An inline code text of block that its layout breaks across two lines starts a line of its own:
// the blank before it becomes a line break. True when the block was changed.
bool BreakBeforeSplitCode(QTextDocument& document, const QTextBlock& block) {
  document.documentLayout()->blockBoundingRect(block);  // lays the block out
  const QTextLayout* layout = block.layout();
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (!IsCode(fragment.charFormat())) continue;
    // Fragment positions count from the start of the document, layout positions from the start of
    // the block. In a block at 100, a fragment at 110 of length 8 runs from 10 to 17.
    const int start = fragment.position() - block.position();
    const int end = start + fragment.length() - 1;
    // Code at the very start of the block has no character before it here; one step back would
    // land in the previous block.
    if (start == 0 || layout->lineForTextPosition(start).lineNumber() ==
                          layout->lineForTextPosition(end).lineNumber()) {
      continue;
    }
    QTextCursor cursor(&document);
    cursor.setPosition(fragment.position() - 1);
    cursor.setPosition(fragment.position(), QTextCursor::KeepAnchor);
    // Something other than a blank, such as an opening bracket, must not be lost, so that code
    // stays split.
    if (cursor.selectedText() != QLatin1String(" ")) continue;
    // A line separator starts a new line within the same paragraph, and it replaces one character
    // by one, so later positions do not shift.
    cursor.insertText(QString(QChar::LineSeparator));
    // The edit makes the iterator and the layout's lines out of date, so the caller has to start
    // the block again.
    return true;
  }
  return false;
}

}  // namespace

void FitImages(QTextDocument& document, qreal width) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      QTextImageFormat image = fragment.fragment().charFormat().toImageFormat();
      if (!image.isValid()) continue;
      const QImage picture =
          document.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
      // Skips a picture that could not be found or read, and so keeps its zero width out of the
      // division below.
      if (picture.isNull()) continue;
      // A picture 1000 pixels wide is shown at 600, or at 500 when that is the width given.
      const qreal shown = std::min<qreal>(width, picture.width() * 0.6);
      image.setWidth(shown);
      // Follows from the width shown, so the proportions stay: 1000 by 400 shown at 600 becomes
      // 240 high.
      image.setHeight(shown * picture.height() / picture.width());
      QTextCursor cursor(&document);
      cursor.setPosition(fragment.fragment().position());
      cursor.setPosition(fragment.fragment().position() + fragment.fragment().length(),
                         QTextCursor::KeepAnchor);
      cursor.setCharFormat(image);
    }
  }
}

// Works in passes: gather the code, make it smaller, forbid wrapping in code blocks, then check.
// The check has to come last because the font size decides how wide a line is. A code line that is
// still too wide throws, and the document keeps the changes made so far.
void KeepCodeWhole(QTextDocument& document, qreal width) {
  std::vector<std::pair<int, int>> code;  // position and length, gathered before any change
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      if (IsCodeBlock(block) || IsCode(it.fragment().charFormat()))
        code.emplace_back(it.fragment().position(), it.fragment().length());
    }
  }
  QTextCharFormat smaller;
  smaller.setFontPointSize(9);
  for (const auto& [position, length] : code) {
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    // Merging changes the size alone and keeps the fixed pitch that IsCode looks for later. The
    // text stays as it is, so the gathered positions remain right.
    cursor.mergeCharFormat(smaller);
  }
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (!IsCodeBlock(block)) continue;
    QTextBlockFormat format = block.blockFormat();
    // A line that is too long now runs past the margin instead of wrapping, which is what the
    // width check below looks for.
    format.setNonBreakableLines(true);
    QTextCursor(block).setBlockFormat(format);
  }
  for (QTextBlock block = document.begin(); block.isValid();) {
    if (!IsCodeBlock(block)) {
      // This comes to an end because the blank before the code is now a line separator, so the
      // same fragment is not changed twice.
      if (BreakBeforeSplitCode(document, block)) continue;  // look at it again
      block = block.next();
      continue;
    }
    const qreal room = width - block.blockFormat().leftMargin() - block.blockFormat().rightMargin();
    // Asked for its side effect: the block's lines exist once it has been laid out.
    document.documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    for (int line = 0; line < layout->lineCount(); ++line) {
      if (layout->lineAt(line).naturalTextWidth() > room)
        throw std::runtime_error("a code line is wider than the page: " +
                                 block.text().toStdString());
    }
    block = block.next();
  }
  // Laid out afresh as a whole: the changes above were laid out block by block.
  document.markContentsDirty(0, document.characterCount());
  // Asking for the size makes the layout run now.
  document.documentLayout()->documentSize();
}

namespace {

// The rows from first on move to a table of their own on the next page, under a copy of the
// title row.
void MoveRowsToNextPage(QTextTable& table, int first) {
  QTextTableFormat format = table.format();
  format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  QTextCursor after(table.document());
  // The position just behind the table, so the new table follows it directly and the caller's loop
  // over the blocks reaches it next.
  after.setPosition(table.lastPosition() + 1);
  const int moved = table.rows() - first;
  QTextTable* rest = after.insertTable(1 + moved, table.columns(), format);
  for (int row = 0; row <= moved; ++row) {
    for (int column = 0; column < table.columns(); ++column) {
      // Row 0 is the title row; the others count on from first. With 10 rows and first = 7, three
      // rows move and the new table takes rows 0, 7, 8 and 9.
      const QTextTableCell from = table.cellAt(row == 0 ? 0 : first + row - 1, column);
      QTextCursor source = from.firstCursorPosition();
      source.setPosition(from.lastCursorPosition().position(), QTextCursor::KeepAnchor);
      rest->cellAt(row, column).firstCursorPosition().insertFragment(source.selection());
    }
  }
  // Comes last because the cells are copied out of these rows above.
  table.removeRows(first, moved);
}

}  // namespace

// Measures each table row by row and moves what a page end would cut. Either the rows from there
// on go to a new table, or the whole table starts a new page.
void KeepTableRowsWhole(QTextDocument& document) {
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  const qreal page = document.pageSize().height();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    auto* table = qobject_cast<QTextTable*>(QTextCursor(block).currentTable());
    // The blocks inside the cells belong to the table as well; taking its first block alone
    // handles the table once.
    if (!table || table->firstPosition() != block.position()) continue;
    QTextTableFormat format = table->format();
    // The layout repeats a header row on the next page when a table runs on. Row 0 is that title
    // row, so the loop below starts at 1.
    format.setHeaderRowCount(1);
    table->setFormat(format);
    layout->documentSize();
    for (int row = 1; row < table->rows(); ++row) {
      // Cells of one row can differ in height, so the row reaches from the highest top to the
      // lowest bottom among them.
      qreal top = 0, bottom = 0;
      for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        const QRectF first = layout->blockBoundingRect(cell.firstCursorPosition().block());
        const QRectF last = layout->blockBoundingRect(cell.lastCursorPosition().block());
        top = column == 0 ? first.top() : std::min(top, first.top());
        bottom = std::max(bottom, last.bottom());
      }
      // With pages 800 high, a row from 780 to 830 gives pages 0 and 1 and is cut; one from 810 to
      // 860 gives 1 and 1 and stays.
      if (static_cast<int>(top / page) == static_cast<int>(bottom / page)) continue;
      // At least one row below the title stays behind, so the old table is not left with its title
      // alone.
      if (row > 1) {
        MoveRowsToNextPage(*table, row);
        break;  // the new table comes next in the loop
      }
      // Not even the first row fits: the whole table starts the next page, with its heading.
      QTextCursor before(&document);
      // One position before the first cell is the end of the block in front of the table.
      before.setPosition(table->firstPosition() - 1);
      QTextBlockFormat heading = before.blockFormat();
      if (heading.headingLevel() > 0) {
        // The break goes on the heading, which would otherwise stay behind at the foot of the
        // previous page.
        heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        before.setBlockFormat(heading);
      } else {
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        table->setFormat(format);
      }
      // The break moved the table, so the positions have to be worked out again before rows are
      // measured.
      layout->documentSize();
      // The loop's ++row makes this 1, the first row under the title.
      row = 0;  // from its new place
    }
  }
}
