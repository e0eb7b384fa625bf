// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/file_dialog_guard.h"

#include <QScopeGuard>

namespace kavrel {

// `before` and `after` may be empty; guarded() checks each one before calling it.
FileDialogGuard::FileDialogGuard(std::shared_ptr<Prompts> inner, std::function<void()> before,
                                 std::function<void()> after)
    : inner_(std::move(inner)), before_(std::move(before)), after_(std::move(after))
{
}

// Wraps one file-dialog call of `inner_`. It takes a callable rather than arguments, so one
// template serves both open_file_name and save_file_name.
template <typename Dialog> QString FileDialogGuard::guarded(Dialog dialog)
{
    // `before` runs before the scope guard exists, so if `before` throws, `after` does not run.
    if (before_)
        before_();
    // The scope guard calls `after` when guarded() leaves, whether `dialog` returned normally or
    // threw. This is how "however it ends" holds.
    const auto done = qScopeGuard([this] {
        if (after_)
            after_();
    });
    return dialog();
}

QString FileDialogGuard::open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                        const QString& filter)
{
    // The lambda captures the arguments by reference; that is fine because guarded() calls it at
    // once, within this call.
    return guarded([&] { return inner_->open_file_name(parent, caption, dir, filter); });
}

QString FileDialogGuard::save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                        const QString& filter)
{
    return guarded([&] { return inner_->save_file_name(parent, caption, dir, filter); });
}

// From here on, each method forwards unchanged to `inner_` without running `before` or `after`,
// because only the two file dialogs are guarded.
void FileDialogGuard::information(QWidget* parent, const QString& title, const QString& text)
{
    inner_->information(parent, title, text);
}

void FileDialogGuard::warning(QWidget* parent, const QString& title, const QString& text)
{
    inner_->warning(parent, title, text);
}

void FileDialogGuard::critical(QWidget* parent, const QString& title, const QString& text)
{
    inner_->critical(parent, title, text);
}

StandardButton FileDialogGuard::question(QWidget* parent, const QString& title, const QString& text,
                                         StandardButtons buttons, StandardButton default_button, PromptIcon icon)
{
    return inner_->question(parent, title, text, buttons, default_button, icon);
}

int FileDialogGuard::choose(QWidget* parent, PromptIcon icon, const QString& title, const QString& text,
                            const QList<Choice>& choices, int default_index)
{
    return inner_->choose(parent, icon, title, text, choices, default_index);
}

ItemsChoice FileDialogGuard::choose_items(QWidget* parent, PromptIcon icon, const QString& title, const QString& text,
                                          const QStringList& items, const QList<Choice>& choices, int default_index)
{
    return inner_->choose_items(parent, icon, title, text, items, choices, default_index);
}

std::optional<QString> FileDialogGuard::text(QWidget* parent, const QString& title, const QString& label,
                                             const QString& initial)
{
    return inner_->text(parent, title, label, initial);
}

std::optional<QFont> FileDialogGuard::font(QWidget* parent, const QFont& initial, const QString& title)
{
    return inner_->font(parent, initial, title);
}

std::optional<QColor> FileDialogGuard::color(QWidget* parent, const QColor& initial, const QString& title)
{
    return inner_->color(parent, initial, title);
}

} // namespace kavrel
