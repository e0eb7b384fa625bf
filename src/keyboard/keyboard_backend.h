// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kavrel {

// One installed keyboard layout as the platform reports it: its ID in the platform's own form
// (a Windows KLID of eight upper-case hexadecimal digits, a macOS input source ID, an IBus
// engine name, an XKB layout with its variant) and the name to show for it.
struct InstalledLayout {
    QString id;
    QString name;

    friend bool operator==(const InstalledLayout&, const InstalledLayout&) = default;
};
using InstalledLayouts = QList<InstalledLayout>;

// The detected Tamil/English pair: the layout ID of each, or none, and the names shown for
// them ("Tamil" and "English" until a layout is detected).
struct LayoutChoices {
    std::optional<QString> tamil;
    std::optional<QString> english;
    QString tamil_name = QStringLiteral("Tamil");
    QString english_name = QStringLiteral("English");

    bool has_pair() const { return tamil && english; }
};

// The operating system's keyboard layouts: listing them, reading the active one, activating
// one. One implementation per platform, chosen once at start-up (make_keyboard_backend);
// tests use a fake. All calls come from the GUI thread.
//
// Apart from `_activate_klid`, no call fails: each one catches its own failures and returns
// its empty result (no list, empty text).
class KeyboardBackend {
public:
    virtual ~KeyboardBackend() = default;

    // Whether this platform switches layouts at all. Where it does not, the double-Ctrl
    // switch, the two layout shortcuts and the file-dialog bookkeeping do nothing.
    virtual bool supports_switching() const = 0;

    // Where the platform does not switch: one sentence saying why, shown by the Language
    // Switch dialog in place of its options.
    virtual QString unavailable_reason() const { return {}; }

    // The installed layouts in the platform's order; none when they cannot be read.
    virtual std::optional<InstalledLayouts> get_installed_ime_list() = 0;

    // The active layout's ID, normalised; empty text when it cannot be read.
    virtual QString _get_current_klid() = 0;

    // `id` in the form IDs are compared in.
    virtual QString _normalize_klid(const QString& id) const = 0;

    // Makes the layout `id` the active one. Throws std::runtime_error with the platform's
    // reason when the layout cannot be activated.
    virtual void _activate_klid(const QString& id) = 0;

    // Whether `id` names a Tamil layout, or an English one. Nothing counts where the
    // platform does not switch.
    virtual bool _is_tamil_ime(const QString& id) const = 0;
    virtual bool _is_english_ime(const QString& id) const = 0;

    // A backend that answers from what the platform last said (and asks it afresh elsewhere)
    // calls `listener` on the GUI thread whenever a later answer changed the installed layouts
    // or the active one; the listener reads them again. Backends that answer at once never call it.
    virtual void set_change_listener(std::function<void()> listener) { (void)listener; }
};

// The backend of the platform the program was built for.
std::unique_ptr<KeyboardBackend> make_keyboard_backend();

// The backend of platforms without layout switching: no layouts, nothing active, nothing to do.
class InertKeyboardBackend final : public KeyboardBackend {
public:
    explicit InertKeyboardBackend(QString reason = DEFAULT_REASON) : _reason(std::move(reason)) {}

    inline static const QString DEFAULT_REASON =
        QStringLiteral("Kavrel cannot switch keyboard layouts on this system.");

    bool supports_switching() const override { return false; }
    QString unavailable_reason() const override { return _reason; }
    std::optional<InstalledLayouts> get_installed_ime_list() override { return InstalledLayouts{}; }
    QString _get_current_klid() override { return {}; }
    QString _normalize_klid(const QString& id) const override { return id; }
    void _activate_klid(const QString&) override {}
    bool _is_tamil_ime(const QString&) const override { return false; }
    bool _is_english_ime(const QString&) const override { return false; }

private:
    QString _reason;
};

// --- The operations on the detected pair, the same on every platform.

// `choices` updated from `layouts`: the first Tamil layout and the first English layout that
// was not just taken as Tamil replace their choice and its name; a choice without a candidate
// keeps what it was.
LayoutChoices detect_layout_choices(const KeyboardBackend& backend, const InstalledLayouts& layouts,
                                    LayoutChoices choices);

// 1 when the active layout is the Tamil choice, else 0 (0 without looking when there is none).
int get_current_layout(KeyboardBackend& backend, const LayoutChoices& choices);

// "Keyboard: " and the name of the choice that is active, or "Keyboard: System Default" when
// neither is (or nothing can be read).
QString get_current_layout_label(KeyboardBackend& backend, const LayoutChoices& choices);

// Activate the Tamil or the English choice when it is set; throw as `_activate_klid` does.
void switch_to_tamil_anjal(KeyboardBackend& backend, const LayoutChoices& choices);
void switch_to_english_india(KeyboardBackend& backend, const LayoutChoices& choices);

// The label texts.
QString keyboard_label(const QString& layout_name);
inline const QString KEYBOARD_SYSTEM_DEFAULT_LABEL = QStringLiteral("Keyboard: System Default");
inline const QString KEYBOARD_ERROR_LABEL = QStringLiteral("Keyboard: Error");

} // namespace kavrel
