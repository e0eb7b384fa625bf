// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/prompts.h"

#include <functional>
#include <memory>

namespace kavrel {

// Prompts that run `before` just before every file dialog of `inner` opens and `after` once it
// has returned (however it ends), and pass everything else straight through. The window puts
// its prompts behind one, so no file dialog can escape what must happen around it.
class FileDialogGuard final : public Prompts {
public:
    FileDialogGuard(std::shared_ptr<Prompts> inner, std::function<void()> before, std::function<void()> after);

    Prompts& inner() const { return *inner_; }

    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
    StandardButton question(QWidget* parent, const QString& title, const QString& text, StandardButtons buttons,
                            StandardButton default_button, PromptIcon icon = PromptIcon::Question) override;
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
    template <typename Dialog> QString guarded(Dialog dialog);

    std::shared_ptr<Prompts> inner_;
    std::function<void()> before_;
    std::function<void()> after_;
};

} // namespace kavrel
