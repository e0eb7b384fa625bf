// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/prompts.h"

#include <functional>

namespace kavrel {

// Prompts through the real Qt dialogs. Every dialog it builds gets the style sheet that the
// provider returns at that moment, so boxes follow the window's theme.
class QtPrompts final : public Prompts {
public:
    // The provider is stored, not called. Each dialog built later calls it again, so a theme
    // change made after this call still reaches new dialogs. An empty function gives every dialog
    // an empty style sheet.
    void set_style_sheet_provider(std::function<QString()> provider) { style_sheet_ = std::move(provider); }

    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
    // The icon defaults to the question icon. A caller can pass another icon to ask the same kind
    // of question.
    StandardButton question(QWidget* parent, const QString& title, const QString& text,
                            StandardButtons buttons, StandardButton default_button,
                            PromptIcon icon = PromptIcon::Question) override;
    int choose(QWidget* parent, PromptIcon icon, const QString& title, const QString& text,
               const QList<Choice>& choices, int default_index) override;
    ItemsChoice choose_items(QWidget* parent, PromptIcon icon, const QString& title, const QString& text,
                             const QStringList& items, const QList<Choice>& choices, int default_index) override;
    QString open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    QString save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    std::optional<QString> text(QWidget* parent, const QString& title, const QString& label,
                                const QString& initial) override;
    std::optional<QFont> font(QWidget* parent, const QFont& initial, const QString& title) override;
    std::optional<QColor> color(QWidget* parent, const QColor& initial, const QString& title) override;

private:
    // When no provider is set, this returns an empty QString instead of calling an empty
    // std::function, which would throw std::bad_function_call.
    QString style_sheet() const { return style_sheet_ ? style_sheet_() : QString(); }
    // Empty until set_style_sheet_provider is called. Read once per dialog, through style_sheet().
    std::function<QString()> style_sheet_;
};

} // namespace kavrel
