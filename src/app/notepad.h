// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/document_loader.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class QSplitter;
class QStatusBar;
class QTextBrowser;

namespace kavrel {

class CodeEditor;
class Desktop;
class Prompts;

// What the window takes from the process around it. Tests replace every part; the defaults
// are the real dialogs, the real desktop and the running program.
struct NotepadEnvironment {
    std::shared_ptr<Prompts> prompts;  // default: the real Qt dialogs
    std::shared_ptr<Desktop> desktop;  // default: the system's
    QString program_path;              // default: the running executable
    QString home_dir;                  // default: the user's home folder
};

// The main window: one per process, one document at a time. It reads widget state, calls
// the pure functions of each subsystem, applies their results and asks the user.
class Notepad : public QMainWindow {
    Q_OBJECT

public:
    explicit Notepad(std::optional<QString> initial_file = std::nullopt, bool restore_last_session = true,
                     NotepadEnvironment environment = {});
    ~Notepad() override;

    // --- Lifecycle and title
    void new_file();
    // True when the caller may discard or replace the current document; false when the user
    // cancelled or the save failed.
    bool _maybe_save_changes();
    void _update_title();
    void new_window();

    // --- Opening files
    static constexpr qint64 _MAX_OPEN_FILE_BYTES = MAX_OPEN_FILE_BYTES;
    static const QString NATIVE_NEWLINE;
    // Replaces the document by the file at `path`; true when it did. With `notify_errors`
    // false every failure is silent; with `show_status` false no "Opened" message.
    bool _open_file_path(const QString& path, bool notify_errors = true, bool show_status = true);
    void open_file();
    void _load_initial_path(const QString& path);
    static bool _has_wide_ascii_nul_pattern(const QByteArray& raw_bytes, int width);
    static QString _detect_newline_style(const QString& text);
    QString _describe_source_format() const;
    QStringList _pending_conversions() const;
    void _warn_if_save_will_convert();

    // --- Saving
    bool save_file();

    // --- Widgets
    CodeEditor* editor = nullptr;
    QTextBrowser* preview = nullptr;
    QSplitter* editor_splitter = nullptr;
    QStatusBar* status = nullptr;

    // --- Document and its format state
    QString default_directory;
    std::optional<QString> current_path;
    std::optional<QString> _grant_path;
    int _saves_since_grant = 0;
    QString _source_encoding;
    bool _source_had_bom = false;
    QString _source_newline;
    std::atomic<qint64> _save_generation{0};

    // --- Start-up
    std::optional<QString> _initial_file;
    bool _restore_last_session = true;
    std::optional<QString> _last_session_file;
    bool _restore_maximized = false;
    bool _startup_cancelled = false;

    // --- Seams
    Prompts& prompts() const { return *_prompts; }
    Desktop& desktop() const { return *_desktop; }
    const QString& home_dir() const { return _home_dir; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void _show_status(const QString& text, int timeout_ms);

    std::shared_ptr<Prompts> _prompts;
    std::shared_ptr<Desktop> _desktop;
    QString _program_path;
    QString _home_dir;
};

} // namespace kavrel
