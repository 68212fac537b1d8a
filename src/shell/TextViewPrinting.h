#pragma once
// Printing a text view's lines, or its selection, in the printer font, with the
// member's margins, header and footer.

#include <QDateTime>
#include <QString>
#include <string>
#include <string_view>

class CKavDoc;
class CTextView;
class QPrinter;

// The header or footer with its codes filled in: "&&" an ampersand, "&d" the
// date, "&t" the time without seconds, "&p" the page, "&s" the title. A
// double-byte character is never read as a code; the result is at most 255
// bytes.
std::string ExpandPrintFormat(std::string_view format, std::string_view title, int page, const QDateTime& now);

// Where the lines of a page go: rows per page, the body's rows and its first
// row, and the pages the lines need; ok is false when no body row is left.
struct PrintLayout {
    int rowsPerPage = 0;
    int bodyRows = 0;
    int bodyRow = 0;
    int pages = 0;
    bool ok = false;
};
PrintLayout ComputePrintLayout(int pageHeight, int dpiY, int rowHeight, int topMm, int bottomMm, bool header,
                               bool footer, int lineCount);

// Prints on the printer as it is set up (all lines, or the selection's);
// false when the job could not be started or was abandoned.
bool PrintTextView(CTextView& view, const std::string& title, QPrinter& printer, bool selectionOnly);
// Where a print goes as a PDF file when nothing else was chosen: the title
// as the file's name in the member's documents folder (the home folder when
// there is none).
QString DefaultPdfPath(const std::string& title);
// The print command: the print dialog (the selection offered when there is
// one), then the job; a failure to start is told with its message.
void OnFilePrint(CTextView& view, const std::string& title);
