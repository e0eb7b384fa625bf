// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace kavrel {

class Desktop;

inline constexpr char16_t _CONTAINER_PATH_MARKER[] = u"/Library/Containers/";

// Whether the process runs inside the macOS App Sandbox. The platform is asked once per
// process, on first use; safe from any thread.
bool _macos_is_sandboxed();

// For tests on platforms without a sandbox: while set, _macos_is_sandboxed answers `forced`
// instead of the platform (none: the platform's answer again). Nothing the user can reach
// (arguments, settings, environment) leads here.
void force_sandbox_state_for_tests(std::optional<bool> forced);

// The user's real home folder (inside the sandbox not the container's).
QString _macos_real_home();

// True when the path lies inside an app container.
bool _is_container_path(const QString& path);

// Where Open and Save As start on a first run: the home folder; inside the sandbox the real
// home's "Documents" when it is a folder, else the real home.
QString _default_start_directory();

// --- Diagnostics

// The variable that switches the diagnostics log on when set to a non-empty value.
inline constexpr char SANDBOX_DIAG_VARIABLE[] = "KAVREL_SANDBOX_DIAG";
// What the header shows for an unset APP_SANDBOX_CONTAINER_ID.
inline constexpr char SANDBOX_DIAG_UNSET_CONTAINER[] = "(unset)";

// "<home the process sees>/Library/Application Support/Kavrel/sandbox-diagnostics.log"
// (inside the sandbox the container's home, where writing needs no grant).
QString sandbox_diag_path();

// The line break and header line that open a process's diagnostics:
// "\n=== Kavrel {VERSION} — {YYYY-MM-DD HH:MM:SS} — sandboxed={True|False} container={id} ===\n",
// the container id in the autosave log's quoted form, or SANDBOX_DIAG_UNSET_CONTAINER.
QString sandbox_diag_header(const QDateTime& local_time, bool sandboxed, const std::optional<QString>& container);

// One diagnostics line: "{HH:MM:SS.mmm}  {message}\n".
QString sandbox_diag_line(const QDateTime& local_time, const QString& message);

// Whether KAVREL_SANDBOX_DIAG is set to a non-empty value; read anew at every call.
bool _sandbox_diag_enabled();

// Appends `message` as one diagnostics line while enabled, preceded by the header the first
// time in this process (also when that header could not be written: it is never retried).
// Never throws, never reports; safe from any thread.
void _sandbox_diag(const QString& message);

// --- Reading and writing user files through their grant

// The ways a sandboxed write goes, as its route list records them.
inline constexpr char SANDBOX_ROUTE_SUPERSEDED[] = "superseded";
inline constexpr char SANDBOX_ROUTE_QFILE[] = "qfile";
// Qt could not open the file, the operating system's own open could (a process-wide grant
// may cover a file whose stored grant Qt fails to find).
inline constexpr char SANDBOX_ROUTE_DIRECT[] = "direct-write";

// The bytes of the file at `path`, opened through QFile with exactly that string (the grant
// holds only for it). Throws FileError: permission-denied when the open was refused, else
// other with "{error}: {path}". Logs each outcome to the diagnostics.
QByteArray _sandbox_read_bytes(const QString& path);

// Writes `text` as UTF-8 (line feeds kept as they are) over the file at `path` in place:
// QFile with exactly that string, truncating; when Qt cannot open it, the operating system's
// own open, write and sync. Writes of one file (by its absolute path) take turns, from every
// thread: a write waits while another one of the same file runs. `should_commit`, when given,
// is asked once the write's turn has come and only then: false leaves the file untouched and
// returns false, so a write that waited behind a newer save drops its stale text. Not atomic
// (the sandbox forbids the temporary file beside the target) and creates no folders. Appends to `routes`, when given, how it
// went: SANDBOX_ROUTE_SUPERSEDED, SANDBOX_ROUTE_QFILE, SANDBOX_ROUTE_DIRECT or
// "denied ({Qt's error})". Returns true when written; throws FileError when not (permission-
// denied when the open was refused, else other "{error}: {path}").
bool _sandbox_write_text(const QString& path, const QString& text, const std::function<bool()>& should_commit = {},
                         QStringList* routes = nullptr);

// For tests: while set, `writer` puts the bytes into the file in place of QFile and its
// fallback, behind the same turns and veto; it returns the route to record and throws
// FileError as the real write does. An empty function restores the real write.
using SandboxInPlaceWriter = std::function<QString(const QString& path, const QByteArray& bytes)>;
void set_sandbox_in_place_writer_for_tests(SandboxInPlaceWriter writer);

// How many sandboxed writes of the file at `path` are waiting for their turn right now.
int sandbox_writes_waiting(const QString& path);

// How long a file handed to another application stays open in the sandbox.
inline constexpr std::chrono::milliseconds SANDBOX_EXTERNAL_OPEN_HOLD{10000};

// Hands the file at `path` to its default application through `desktop` and returns whether
// that was accepted. Inside the sandbox the file is first opened through QFile with exactly
// that string, which starts the grant's access, and kept open for `hold` on the calling
// thread (which must run an event loop: the window's); a file that cannot be opened returns
// false without asking the desktop, so the program, not the system, reports it.
bool _sandbox_open_externally(const QString& path, Desktop& desktop,
                              std::chrono::milliseconds hold = SANDBOX_EXTERNAL_OPEN_HOLD);

// How many files _sandbox_open_externally keeps open right now.
int sandbox_external_open_handle_count();

} // namespace kavrel
