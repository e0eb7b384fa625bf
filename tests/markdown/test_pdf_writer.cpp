// SPDX-License-Identifier: GPL-3.0-or-later
// The PDF writer: A4 pages with the export margins, paginated by the text document, whose
// text layer gives back exactly what was printed, Tamil included.
#include "markdown/pdf_writer.h"
#include "support/pdf_text.h"
#include "support/test_files.h"

#include <QFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace kavrel;
using kavrel::test::pdf_text;
using kavrel::test::poppler_output;

namespace {

// This is the shared 12-point font for the documents printed here.
QFont tamil_font()
{
    QFont font(QStringLiteral("Noto Sans Tamil"));
    font.setPointSize(12);
    return font;
}

} // namespace

class TestPdfWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tamil_and_english_come_back_exactly_data()
    {
        QTest::addColumn<bool>("as_html");
        QTest::newRow("plain text") << false;
        QTest::newRow("rich text") << true;
    }
    // The fixture is printed once as plain text and once as HTML with one paragraph per line.
    // Either way, its text must come back unchanged apart from spacing.
    void tamil_and_english_come_back_exactly()
    {
        QFETCH(bool, as_html);
        const QString source =
            QString::fromUtf8(kavrel::test::read_bytes(QStringLiteral(KAVREL_FIXTURES_DIR "/tamil-english.txt")));
        QTextDocument document;
        document.setDefaultFont(tamil_font());
        if (as_html)
            document.setHtml(QStringLiteral("<p>") + source.toHtmlEscaped().replace(QLatin1Char('\n'),
                                                                                  QLatin1String("</p><p>"))
                             + QStringLiteral("</p>"));
        else
            document.setPlainText(source);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        // print_to_pdf returns std::nullopt on success and an error message otherwise.
        QCOMPARE(print_to_pdf(document, path), std::nullopt);
        QString text = pdf_text(path);
        // The single page's number closes its text.
        text.remove(QRegularExpression(QStringLiteral("\\s1\\s*\\f?\\s*$")));
        QCOMPARE(text.simplified(), source.simplified());
    }

    void pages_are_a4_with_the_margins_and_numbered()
    {
        QTextDocument document;
        document.setDefaultFont(tamil_font());
        QStringList lines;
        // 150 numbered lines are enough to need at least three pages, which is checked below.
        for (int i = 1; i <= 150; ++i)
            lines << QStringLiteral("வரி line %1").arg(i);
        document.setPlainText(lines.join(QLatin1Char('\n')));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pages.pdf"));
        QCOMPARE(print_to_pdf(document, path), std::nullopt);

        // pdfinfo's page size line must name A4.
        const QString info = poppler_output(QStringLiteral("pdfinfo"), {path});
        QVERIFY2(info.contains(QStringLiteral(" pts (A4)")), qPrintable(info));
        // pdftotext separates pages with form feeds, so the split gives one entry per page, and
        // pdfinfo must report the same count.
        const QStringList pages = pdf_text(path).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY(pages.size() >= 3);
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages.size()))));
        // Every line once, in order, none doubled across a page break; each page numbered.
        QStringList seen;
        for (int p = 0; p < pages.size(); ++p) {
            QStringList page_lines = pages[p].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // Each page's last non-empty line is its number, starting at 1. Removing it leaves
            // only body lines, and together these must equal the source lines exactly, in order.
            QCOMPARE(page_lines.last().trimmed(), QString::number(p + 1));
            page_lines.removeLast();
            seen << page_lines;
        }
        QCOMPARE(seen, lines);

        // The first word sits at the page margin plus the document's own 2 cm inner margin:
        // left 15 mm + 20 mm, top 20 mm + 20 mm (in points, 72 to the inch).
        const QString boxes = poppler_output(QStringLiteral("pdftotext"),
                                             {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                              QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
        const QRegularExpressionMatch first = QRegularExpression(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"")).match(boxes);
        QVERIFY2(first.hasMatch(), qPrintable(boxes.left(400)));
        // There are about 2.835 points per millimetre. So x must be within 3 points of 35 mm
        // (about 99.2), and y must lie between about 112.4 and 121.4 points, which is 40 mm with a
        // small allowance.
        const double mm = 72.0 / 25.4;
        QVERIFY2(qAbs(first.captured(1).toDouble() - 35 * mm) < 3, qPrintable(first.captured(1)));
        QVERIFY2(first.captured(2).toDouble() > 40 * mm - 1 && first.captured(2).toDouble() < 40 * mm + 8,
                 qPrintable(first.captured(2)));
    }

    // A heading that would end a page starts the next one, with the paragraph it heads. The
    // heading is tried at every place around the foot of the first page.
    void a_heading_never_ends_a_page()
    {
        QFont font;
        // The family list lets Tamil glyphs come from the second family when the first lacks them.
        font.setFamilies({QStringLiteral("Noto Serif"), QStringLiteral("Noto Serif Tamil")});
        font.setPointSize(12);
        // This builds count numbered paragraphs, each with a Tamil word and a Latin counter, so
        // the text layer can be searched by the Latin part.
        const auto paragraphs = [](int count) {
            QString html;
            for (int i = 1; i <= count; ++i)
                html += QStringLiteral("<p>வரி line %1</p>").arg(i);
            return html;
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("heading.pdf"));
        // Each call prints a fresh document to the same path, which pages() then reads.
        const auto print = [&](const QString& html) {
            QTextDocument document;
            document.setDefaultFont(font);
            document.setHtml(html);
            return print_to_pdf(document, path);
        };
        // The text layer is read anew on each call and split into pages at form feeds.
        const auto pages = [&path] { return pdf_text(path).split(QLatin1Char('\f'), Qt::SkipEmptyParts); };

        // How many paragraphs fill the first page.
        QCOMPARE(print(paragraphs(120)), std::nullopt);
        const QRegularExpressionMatch last =
            QRegularExpression(QStringLiteral("line (\\d+)\\s+1\\s*$")).match(pages().first());
        QVERIFY2(last.hasMatch(), qPrintable(pages().first().right(80)));
        const int fill = last.captured(1).toInt();

        // Found in the text layer by its Latin word.
        const QString heading = QStringLiteral("Avvaiyar");
        // The heading is placed after fill-3 up to fill paragraphs, so it lands at each of the
        // last slots of page one, where it could otherwise be left alone at the foot.
        for (int before = fill - 3; before <= fill; ++before) {
            QCOMPARE(print(paragraphs(before)
                           + QStringLiteral("<h2>%1 ஔவையார் பாடல்கள்</h2><p>Her verses follow.</p>").arg(heading)
                           + paragraphs(10)),
                     std::nullopt);
            const QStringList text = pages();
            const auto on = [&text](const QString& what) {
                for (int p = 0; p < text.size(); ++p) {
                    if (text[p].contains(what))
                        return p;
                }
                return -1;
            };
            // The heading must be printed at all, and on the same page as its first paragraph.
            QVERIFY(on(heading) >= 0);
            QVERIFY2(on(heading) == on(QStringLiteral("Her verses follow.")),
                     qPrintable(QStringLiteral("%1 paragraphs before: the heading on page %2, its text on page %3")
                                    .arg(before)
                                    .arg(on(heading) + 1)
                                    .arg(on(QStringLiteral("Her verses follow.")) + 1)));
            // Nothing lost or doubled on the way.
            QCOMPARE(pdf_text(path).count(QStringLiteral("line ")), before + 10);
        }
    }

    // A path under a regular file cannot be created, so print_to_pdf must return an error and
    // leave no file there.
    void an_unwritable_place_is_reported_and_left_alone()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("plain-file"));
        kavrel::test::write_bytes(file, "x");
        QTextDocument document(QStringLiteral("text"));
        const QString path = file + QStringLiteral("/out.pdf");
        const std::optional<QString> error = print_to_pdf(document, path);
        QVERIFY(error.has_value());
        QVERIFY(!QFileInfo::exists(path));
    }
};

QTEST_MAIN(TestPdfWriter)
#include "test_pdf_writer.moc"
