// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

struct MInputContext;

namespace kavrel {

// The input methods of the installed m17n database for `language` (an ISO 639-1 code such as
// "ta"), by their names there ("tamil99", "phonetic", ...), sorted; none when the library or
// its database cannot be read. Starts the library on first use; GUI thread only.
QStringList m17n_input_methods(const QString& language);

// What one key did in an input method.
struct M17nKeyResult {
    // Text the method finished with this key, to insert before anything else happens.
    QString committed;
    // Whether the method used the key. When it did not, the key goes on to the editor as it
    // was (after `committed`).
    bool consumed = false;
};

// One input context of one m17n input method: keys in, committed text and the pre-edit out.
// The library is not thread-safe; everything runs on the GUI thread.
class M17nInputContext {
public:
    // The context of `language`'s method `name`; null when it cannot be opened.
    static std::unique_ptr<M17nInputContext> open(const QString& language, const QString& name);
    ~M17nInputContext();
    M17nInputContext(const M17nInputContext&) = delete;
    M17nInputContext& operator=(const M17nInputContext&) = delete;

    // Feeds one key, named as m17n names keys: the character it types ("a", "A", ";") or a key
    // name ("BackSpace", "Return", "Escape").
    M17nKeyResult filter(const QString& key);

    // The text being composed and the cursor's place in it (in UTF-16 units).
    const QString& preedit() const { return _preedit; }
    int preedit_cursor() const { return _preedit_cursor; }

    // Ends the composition: what was being composed, to insert; the context starts afresh.
    QString commit();
    // Drops the composition without inserting anything.
    void reset();

private:
    struct Method;
    M17nInputContext(std::shared_ptr<Method> method, MInputContext* context);
    void _read_preedit();

    std::shared_ptr<Method> _method;
    MInputContext* _context;
    QString _preedit;
    int _preedit_cursor = 0;
};

} // namespace kavrel
