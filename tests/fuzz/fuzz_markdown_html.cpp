// SPDX-License-Identifier: GPL-3.0-or-later
// The Markdown page: any text (the input bytes read as UTF-8) becomes a page with the style
// rules and the converted body, for the screen and for print alike.
#include "markdown/markdown_html.h"

#include <QByteArray>
#include <QFont>
#include <QGuiApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Fonts need an application object; the offscreen platform needs no display.
    static int argc = 1;
    static char name[] = "fuzz_markdown_html";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* const app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    const QString markdown = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bool dark = size % 2 == 1;
    const std::optional<QString> page =
        kavrel::markdown_to_styled_html(markdown, QFont(QStringLiteral("Noto Sans Tamil"), 12), dark);
    if (!page || !page->startsWith(QLatin1String("<html><head><style>\n")) ||
        !page->endsWith(QLatin1String("</body></html>")))
        std::abort();
    return 0;
}
