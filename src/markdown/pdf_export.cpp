// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/pdf_export.h"

#include "documents/document_state.h"
#include "platform/file_error.h"
#include "editor/code_editor.h"
#include "markdown/export_success_dialog.h"
#include "markdown/markdown_page.h"
#include "markdown/markdown_renderer.h"
#include "markdown/pdf_content.h"
#include "markdown/pdf_writer.h"
#include "ui/prompts.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTextDocument>

namespace kavrel {
namespace {

const QString PDF_FILTER = QStringLiteral("PDF Files (*.pdf)");

// The lower-case extension of a path's file name, with its dot ("" when it has none).
QString extension_of(const QString& path)
{
    // Only the file name is searched, after backslashes become slashes, so a dot in a folder name
    // is never taken: "Notes.MD" gives ".md", while "README" and ".md" (its dot at the start) give
    // "".
    const QString name = QFileInfo(QDir::fromNativeSeparators(path)).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot).toLower() : QString();
}

} // namespace

// The default converter keeps a reference to `renderer`, which must outlive this object unless
// another converter replaces it; it asks for the light colours and blocks this thread until the
// render thread hands the page back. The window, as parent, deletes this object.
PdfExport::PdfExport(CodeEditor* editor, const DocumentState& document, Prompts& prompts, Desktop& desktop,
                     MarkdownRenderer& renderer, QWidget* window)
    : QObject(window), _editor(editor), _document(document), _prompts(prompts), _desktop(desktop), _window(window),
      _converter([&renderer](const QString& markdown, const QFont& font, const std::optional<QString>& folder) {
          return std::unique_ptr<QTextDocument>(renderer.render_now({markdown, font, false, folder}));
      })
{
}

PdfExport::~PdfExport() = default;

void PdfExport::set_commands(QAction* export_text, QAction* export_markdown)
{
    connect(export_text, &QAction::triggered, this, &PdfExport::_export_text_to_pdf);
    connect(export_markdown, &QAction::triggered, this, &PdfExport::_export_markdown_to_pdf);
}

void PdfExport::_export_text_to_pdf()
{
    // The empty string in the list lets a path without an extension through, as well as ".txt"; an
    // untitled document is never refused.
    const QString target = _ask_target(QStringLiteral("Export Text to PDF"), {QString(), QStringLiteral(".txt")},
                                       QStringLiteral("This feature is for plain text files (.txt).\n"
                                                      "For Markdown files (.md), use 'Export Markdown to PDF'."));
    if (target.isEmpty())
        return;
    QTextDocument document;
    document.setDefaultFont(_editor->font());
    // setPlainText keeps every character literal, so Markdown or HTML in the text is printed as
    // typed.
    document.setPlainText(text_pdf_content(_document.current_path, _editor->toPlainText()));
    _print_and_report(document, target, QStringLiteral("Text file"), QString());
}

void PdfExport::_export_markdown_to_pdf()
{
    const QString target = _ask_target(QStringLiteral("Export Markdown to PDF"),
                                       {QStringLiteral(".md"), QStringLiteral(".markdown")},
                                       QStringLiteral("This feature is for Markdown files (.md).\n"
                                                      "For plain text files (.txt), use 'Export Text to PDF'."));
    if (target.isEmpty())
        return;
    const QFont font = _editor->font();
    const QString markdown = _editor->toPlainText();
    std::optional<QString> folder;
    // Images are looked up in the document's absolute folder; an untitled document has none.
    if (_document.current_path)
        folder = QFileInfo(*_document.current_path).absolutePath();
    // Null either when no converter is set or when the converter has none to offer; both lead to
    // the fallback page below.
    std::unique_ptr<QTextDocument> document = _converter ? _converter(markdown, font, folder) : nullptr;
    QString note;
    if (!document) {
        // The fallback's page, too, reads its images only through the page's own gate.
        document = std::make_unique<MarkdownPage>(folder);
        document->setDefaultFont(font);
        document->setHtml(fallback_markdown_html(markdown, font));
        note = QStringLiteral("This build has no full Markdown converter, so the PDF was made with simple "
                              "formatting. A fuller Markdown converter gives better rendering.");
    }
    _print_and_report(*document, target, QStringLiteral("Markdown file"), note);
}

void PdfExport::_verify_pdf_written(const QString& path)
{
    const QFileInfo info(path);
    // A file of zero bytes counts as not written, the same as a missing one.
    if (!info.exists() || info.size() == 0)
        throw FileError(FileError::Kind::Other,
                        QStringLiteral("The PDF was not written.  macOS may have denied access to this location:\n%1")
                            .arg(path),
                        path);
}

void PdfExport::_show_export_success_dialog(const QString& label, const QString& path, const QString& note)
{
    // At most one success dialog is open: the previous one is closed, which deletes it through
    // WA_DeleteOnClose, and the member is then pointed at the new one.
    if (_success_dialog)
        _success_dialog->close();
    auto* dialog = new ExportSuccessDialog(label, path, note, _desktop, _prompts, _window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (_dialog_style_sheet)
        dialog->setStyleSheet(_dialog_style_sheet());
    connect(dialog, &ExportSuccessDialog::path_copied, this,
            [this] { Q_EMIT status_message(QStringLiteral("Export path copied to clipboard"), 2500); });
    _success_dialog = dialog;
    // open() shows the dialog window-modally and returns at once, so the export returns while the
    // dialog stays up.
    dialog->open();
}

QString PdfExport::_ask_target(const QString& title, const QStringList& extensions, const QString& refusal)
{
    const std::optional<QString>& path = _document.current_path;
    // Only a document with a path is checked; the refusal ends the export before the save dialog
    // appears.
    if (path && !extensions.contains(extension_of(*path))) {
        _prompts.information(_window, title, refusal);
        return QString();
    }
    // Without a default directory the save dialog starts from the bare file name.
    const QString start = suggested_pdf_path(path, _default_directory ? _default_directory() : QString());
    const QString target = _prompts.save_file_name(_window, title, start, PDF_FILTER);
    if (target.isEmpty())
        return target;
    if (!HAS_PRINT_SUPPORT) {
        _prompts.critical(_window, QStringLiteral("Export Failed"),
                          QStringLiteral("PDF export requires QtPrintSupport, which is not available."));
        return QString();
    }
    return target;
}

void PdfExport::_print_and_report(const QTextDocument& document, const QString& path, const QString& label,
                                  const QString& note)
{
    try {
        const std::optional<QString> error = print_to_pdf(document, path);
        // A file that is not there at all says more than the writer's own complaint.
        _verify_pdf_written(path);
        if (error)
            throw FileError(FileError::Kind::Other, *error, path);
    } catch (const FileError& e) {
        // A FileError, whether from the check or carrying the writer's message, reaches the user
        // through the same "Export Failed" prompt as any other exception.
        _report_failure(e.message());
        return;
    } catch (const std::exception& e) {
        _report_failure(QString::fromLocal8Bit(e.what()));
        return;
    }
    // Reached only when the file exists, is not empty and the writer reported no error.
    Q_EMIT status_message(QStringLiteral("Exported to: %1").arg(path), 3000);
    _show_export_success_dialog(label, path, note);
}

void PdfExport::_report_failure(const QString& message)
{
    _prompts.critical(_window, QStringLiteral("Export Failed"), QStringLiteral("Could not export to PDF:\n") + message);
}

} // namespace kavrel
