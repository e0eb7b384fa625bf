// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "markdown/export_success_dialog.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFont;
class QTextDocument;
class QWidget;

namespace kavrel {

class CodeEditor;
class Desktop;
class DocumentState;
class MarkdownRenderer;
class Prompts;

// Whether this build can print to PDF: the PDF writer (markdown/pdf_writer.h) is always built.
inline constexpr bool HAS_PRINT_SUPPORT = true;

// The two PDF exports of the File menu: "Export Text to PDF…" (the plain text under its file
// name) and "Export Markdown to PDF…" (the rendered Markdown in light colours), each asked
// for a target through the window's prompts, printed on A4, checked on disk and followed by
// the "Export Successful" dialog.
class PdfExport : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void status_message(const QString& text, int timeout_ms);

public:
    // The printed page of a Markdown text as the preview shows it, in light colours, its images
    // taken from `folder` (none for an untitled document); null when no converter is available.
    using MarkdownConverter = std::function<std::unique_ptr<QTextDocument>(
        const QString& markdown, const QFont& font, const std::optional<QString>& folder)>;

    // `document` gives the open document's path; `window` parents the dialogs; `prompts` is
    // the window's (with its file-dialog guard); `desktop` opens the exported PDF; the page is
    // made on `renderer`'s thread.
    PdfExport(CodeEditor* editor, const DocumentState& document, Prompts& prompts, Desktop& desktop,
              MarkdownRenderer& renderer, QWidget* window);
    ~PdfExport() override;

    void set_commands(QAction* export_text, QAction* export_markdown);
    // Where the save dialog starts (the window's default directory).
    void set_default_directory(std::function<QString()> directory) { _default_directory = std::move(directory); }
    void set_dialog_style_sheet(std::function<QString()> style_sheet) { _dialog_style_sheet = std::move(style_sheet); }
    // The Markdown converter; the fallback line converter serves when it gives none.
    void set_markdown_converter(MarkdownConverter converter) { _converter = std::move(converter); }

    void _export_text_to_pdf();
    void _export_markdown_to_pdf();
    // Throws FileError with the "not written" message when `path` is missing or empty.
    static void _verify_pdf_written(const QString& path);
    // Opens "Export Successful" (modal, without waiting for it to close).
    void _show_export_success_dialog(const QString& label, const QString& path, const QString& note = QString());

    // The success dialog while it is open (tests and the window look at it).
    ExportSuccessDialog* success_dialog() const { return _success_dialog; }

private:
    // The start of both exports: a document whose extension (lower case, "" for none) is not
    // one of `extensions` is refused with `refusal`; otherwise the save dialog titled `title`
    // asks for the target, and print support is checked. The target, or empty to stop.
    QString _ask_target(const QString& title, const QStringList& extensions, const QString& refusal);
    // Prints `document` to `path`, checks the file, and reports the outcome: the success
    // dialog with `label` and `note`, or "Export Failed".
    void _print_and_report(const QTextDocument& document, const QString& path, const QString& label,
                           const QString& note);
    void _report_failure(const QString& message);

    CodeEditor* _editor;
    const DocumentState& _document;
    Prompts& _prompts;
    Desktop& _desktop;
    QWidget* _window;
    std::function<QString()> _default_directory;
    std::function<QString()> _dialog_style_sheet;
    MarkdownConverter _converter;
    QPointer<ExportSuccessDialog> _success_dialog;
};

} // namespace kavrel
