/*
 * Prints a text view page by page. OnFilePrint lets the member set up the printer and choose
 * between everything and the selection, then hands over to PrintTextView. That measures the font
 * on the printer, has ComputePrintLayout divide the page into rows, and draws header, body and
 * footer on each page, with ExpandPrintFormat filling in the header and footer for the page at
 * hand.
 */
#include "shell/TextViewPrinting.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QDir>
#include <QStandardPaths>
#include <algorithm>

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "framework/qt/FontMapping.h"
#include "framework/qt/TextView.h"
#include "framework/qt/TextViewSettings.h"
#include "platform/Codepage.h"
#include "platform/Cp932.h"
#include "store/ProcessSettings.h"

namespace {

constexpr size_t kFormatLimit = 255;
constexpr uint32_t IDS_PRINT_NOT_STARTED = 61702;  // "印刷ｼﾞｮﾌﾞを開始できませんでした。"

std::string ScreenToSjis(const QString& text)
{
    return Utf8ToCp932(text.toStdString());
}

}  // namespace

std::string ExpandPrintFormat(std::string_view format, std::string_view title, int page, const QDateTime& now)
{
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (Cp932ByteTypeAt(format, i) == CP932_LEAD && i + 1 < format.size()) {
            out += c;
            out += format[++i];
            continue;
        }
        // An ampersand at the very end has no code after it and is copied as it is.
        if (c != '&' || i + 1 == format.size()) {
            out += c;
            continue;
        }
        const char code = format[++i];
        switch (code) {
        case '&': out += '&'; break;
        case 'd': out += ScreenToSjis(QLocale::system().toString(now.date(), QLocale::ShortFormat)); break;
        case 't': out += ScreenToSjis(QLocale::system().toString(now.time(), QStringLiteral("HH:mm"))); break;
        case 'p': out += std::to_string(page); break;
        case 's': out += title; break;
        default:
            // An unknown code is kept with its ampersand, so "&x" prints as "&x".
            out += '&';
            out += code;
            break;
        }
    }
    // The limit applies to the expanded text, so a long title can push out whatever follows it in
    // the format.
    out.resize(Cp932CutLength(out, kFormatLimit));
    return out;
}

PrintLayout ComputePrintLayout(int pageHeight, int dpiY, int rowHeight, int topMm, int bottomMm, bool header,
                               bool footer, int lineCount)
{
    PrintLayout layout;
    if (rowHeight <= 0)
        return layout;
    // An inch counts as 25 mm. With height 3000, 300 dpi, rows of 50 and margins of 25 mm each,
    // the margins take 600 and 48 rows remain. Header and footer take 2 rows each, one of them
    // blank, which leaves 44 for the body; 120 lines then need 3 pages.
    layout.rowsPerPage = (pageHeight - (topMm + bottomMm) * dpiY / 25) / rowHeight;
    layout.bodyRows = layout.rowsPerPage - (header ? 2 : 0) - (footer ? 2 : 0);
    layout.bodyRow = header ? 2 : 0;
    // Returning before ok is set also avoids dividing by a body of zero rows.
    if (layout.bodyRows < 1)
        return layout;
    layout.pages = lineCount / layout.bodyRows + (lineCount % layout.bodyRows ? 1 : 0);
    layout.ok = true;
    return layout;
}

bool PrintTextView(CTextView& view, const std::string& title, QPrinter& printer, bool selectionOnly)
{
    const CProcessSettings& settings = GetProcessSettings();
    // Both ends are inclusive, so a view without lines gives 0 lines and 0 pages.
    TextPoint from{0, 0}, to{0, view.GetLineCount() - 1};
    if (selectionOnly && view.HasSelection())
        view.GetOrderedSelection(from, to);
    else
        selectionOnly = false;
    const int lines = to.line - from.line + 1;

    printer.setDocName(QString::fromStdString(Cp932ToUtf8(title)));
    // Puts the origin at the corner of the paper instead of the printable area, so the margins
    // below are measured from the paper's edge.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    QFont font = MapLogFont(GetTextViewSettings().printerFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    painter.setFont(font);
    // Measured for the printer and not the screen, since the row height is set against the
    // printer's page height.
    const QFontMetrics metrics(font, &printer);
    const int rowHeight = metrics.height() + metrics.leading();
    const int advance = metrics.averageCharWidth();
    const int dpiX = printer.logicalDpiX();
    const int dpiY = printer.logicalDpiY();
    const bool header = !settings.m_strPrintHeader.empty();
    const bool footer = !settings.m_strPrintFooter.empty();
    const int topMm = static_cast<int>(settings.m_nPrint[0]);
    const int bottomMm = static_cast<int>(settings.m_nPrint[1]);
    const int leftMm = static_cast<int>(settings.m_nPrint[2]);
    const PrintLayout layout =
        ComputePrintLayout(printer.height(), dpiY, rowHeight, topMm, bottomMm, header, footer, lines);
    if (!layout.ok) {
        // The job has already begun, so it is abandoned rather than ended as an empty print.
        printer.abort();
        painter.end();
        return false;
    }
    // Taken once, so a job that runs past a minute or midnight shows the same time on its pages.
    const QDateTime now = QDateTime::currentDateTime();
    // Every piece is drawn cell by cell at the fixed advance, so columns line up.
    const auto drawRow = [&](int row, const std::string& sjis) {
        const QString text = QString::fromStdString(Cp932ToUtf8(sjis));
        int x = 0;
        for (const QChar ch : text) {
            painter.drawText(QPoint(x, row * rowHeight + metrics.ascent()), QString(ch));
            // ASCII and half-width katakana take one cell, other characters two: after "A" and a
            // kanji, the next character starts at three advances.
            x += advance * (ch.unicode() < 0x80 || (ch.unicode() >= 0xFF61 && ch.unicode() <= 0xFF9F) ? 1 : 2);
        }
    };
    int line = from.line;
    for (int page = 1; page <= layout.pages; ++page) {
        // The painter starts on the first page, so a new one is asked for only from the second on.
        if (page > 1 && !printer.newPage()) {
            painter.end();
            return false;
        }
        // The transform outlives a page change; without the reset the margins would add up from
        // page to page.
        painter.resetTransform();
        painter.translate(leftMm * dpiX / 25, topMm * dpiY / 25);
        if (header)
            drawRow(0, ExpandPrintFormat(settings.m_strPrintHeader, title, page, now));
        for (int row = 0; row < layout.bodyRows && line <= to.line; ++row, ++line) {
            std::string text = view.GetExpandedLine(line);
            // The end is cut before the start, because erasing first would shift the end column. A
            // selection from column 3 to 7 on one line is cut to 7 bytes, then loses 3 and leaves
            // 4.
            if (selectionOnly && line == to.line)
                text.resize(std::min(text.size(), static_cast<size_t>(to.column)));
            if (selectionOnly && line == from.line)
                text.erase(0, std::min(text.size(), static_cast<size_t>(from.column)));
            drawRow(layout.bodyRow + row, text);
        }
        // The footer stays on the page's last row even when the body ends early.
        if (footer)
            drawRow(layout.rowsPerPage - 1, ExpandPrintFormat(settings.m_strPrintFooter, title, page, now));
    }
    return painter.end();
}

QString DefaultPdfPath(const std::string& title)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    QString name = QString::fromStdString(Cp932ToUtf8(title)).trimmed();
    // The title is the member's text: it names a file, never a path.
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20)
            c = u'_';
    // The fixed word in front gives an empty title a usable name and keeps a leading dot from
    // making a hidden file on Unix-like systems.
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(QStringLiteral("velumin"));
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

void OnFilePrint(CTextView& view, const std::string& title)
{
    if (view.GetLineCount() == 0)
        return;
    QPrinter printer;
    // A machine without a printer still prints: to a PDF file, which the
    // dialog offers as its printer and lets the member name.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(DefaultPdfPath(title));
    }
    QPrintDialog dialog(&printer, &view);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, view.HasSelection());
    if (view.HasSelection())
        dialog.setPrintRange(QAbstractPrintDialog::Selection);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog's answer decides, not the selection itself: the member may still choose to print
    // everything.
    const bool selection = dialog.printRange() == QAbstractPrintDialog::Selection;
    // Any false result brings this message, including a page change that failed in the middle of
    // the job.
    if (!PrintTextView(view, title, printer, selection))
        if (CUiServices* ui = GetApp().m_pUiServices)
            ui->MessageBox(IDS_PRINT_NOT_STARTED, MB_ICONEXCLAMATION);
}
