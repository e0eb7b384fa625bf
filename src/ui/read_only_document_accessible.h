// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QTextBrowser;

namespace kavrel {

// Presents `browser` to assistive technology as a read-only document named `name` whose text
// can be read, selected and searched, instead of the toolkit's default for a text browser (an
// unnamed static text holding the page). The first call installs the accessibility factory
// for the whole process; call it before anything asks for the browser's accessible interface.
void present_as_read_only_document(QTextBrowser* browser, const QString& name);

} // namespace kavrel
