// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keyboard/keyboard_backend.h"

#include <QStringList>

#include <memory>

namespace kavrel {

// Where the macOS backend finds its two libraries: for each, the names tried in order (a bare
// name goes through the platform's library search, a path is opened as it is).
struct MacosLibraryPaths {
    QStringList core_foundation;
    QStringList carbon;
};

// "CoreFoundation" and "Carbon", then their framework paths under /System/Library/Frameworks.
MacosLibraryPaths default_macos_library_paths();

// macOS: Carbon's Text Input Sources with CoreFoundation, both loaded at run time by name, so
// nothing of them is needed to build. Layout IDs are input source IDs compared as exact text;
// a source is Tamil when its ID contains "tamil" in any letter case, and English otherwise.
// Every call answers its empty result on any failure, including libraries that will not load.
class MacosKeyboardBackend final : public KeyboardBackend {
public:
    explicit MacosKeyboardBackend(MacosLibraryPaths paths = default_macos_library_paths());
    ~MacosKeyboardBackend() override;

    bool supports_switching() const override { return true; }
    // The enabled input sources in the order returned, each with an ID; a source without a
    // localised name goes by its ID.
    std::optional<InstalledLayouts> get_installed_ime_list() override;
    QString _get_current_klid() override;
    QString _normalize_klid(const QString& id) const override { return id; }
    // Selects the source `id` among all installed ones, enabled or not; nothing when there is
    // no such source.
    void _activate_klid(const QString& id) override { _macos_select_source(id); }
    bool _is_tamil_ime(const QString& id) const override;
    bool _is_english_ime(const QString& id) const override { return !_is_tamil_ime(id); }

    // Whether a source with ID `id` was found and handed to the system to select.
    bool _macos_select_source(const QString& id);

    struct Libraries;

private:
    // The loaded libraries, loading them on first use; throws when they cannot be loaded.
    const Libraries& _macos_libs();

    MacosLibraryPaths _paths;
    std::unique_ptr<Libraries> _libs;
};

} // namespace kavrel
