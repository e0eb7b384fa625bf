// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/script_class.h"

#include <QHashFunctions>

#include <mutex>
#include <unordered_map>

namespace kavrel {

namespace {

// Hash and equality that accept a QStringView, so a look-up never builds a QString.
struct WordHash {
    using is_transparent = void;
    // qHash gives the same value for a QStringView as for a QString of equal content, so a view
    // finds an entry stored under its QString key.
    std::size_t operator()(QStringView word) const noexcept { return qHash(word); }
};

struct WordEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
};

// The mutex guards both the map and `bytes`; `bytes` is the budget charge described in the header,
// not measured memory.
struct ScriptMemo {
    std::mutex mutex;
    std::unordered_map<QString, ScriptClass, WordHash, WordEqual> classes;
    std::size_t bytes = 0;
};

ScriptMemo& script_memo()
{
    // A function-local static is constructed once, on first use, even when several threads call at
    // the same time.
    static ScriptMemo memo;
    return memo;
}

} // namespace

QString script_class_name(ScriptClass script)
{
    switch (script) {
    case ScriptClass::Tamil:
        return QStringLiteral("tamil");
    case ScriptClass::English:
        return QStringLiteral("english");
    case ScriptClass::Other:
        break;
    }
    return QStringLiteral("other");
}

ScriptClass script_class_from_counts(qsizetype tamil, qsizetype latin) noexcept
{
    if (tamil > latin) {
        return ScriptClass::Tamil;
    }
    if (latin > tamil) {
        return ScriptClass::English;
    }
    return ScriptClass::Other;
}

ScriptClass classify_word_script_uncached(QStringView word) noexcept
{
    // Counting code units is counting code points here: surrogates lie in neither range.
    qsizetype tamil = 0;
    qsizetype latin = 0;
    for (const QChar ch : word) {
        const char16_t u = ch.unicode();
        tamil += (u >= 0x0B80 && u <= 0x0BFF);
        const char16_t folded = u | 0x20; // maps A-Z onto a-z and nothing else onto a-z
        latin += (folded >= u'a' && folded <= u'z');
    }
    return script_class_from_counts(tamil, latin);
}

ScriptClass classify_word_script_cached(QStringView word)
{
    ScriptMemo& memo = script_memo();
    const std::lock_guard lock(memo.mutex);
    // Both functors declare is_transparent, so find takes the QStringView directly and builds no
    // QString on a hit.
    if (const auto hit = memo.classes.find(word); hit != memo.classes.end()) {
        return hit->second;
    }
    const ScriptClass script = classify_word_script_uncached(word);
    // The budget is checked before storing, so the last word stored can take `bytes` past
    // SCRIPT_MEMO_MAX_BYTES by up to its own charge; after that nothing more is stored.
    if (memo.bytes < SCRIPT_MEMO_MAX_BYTES && memo.classes.size() < SCRIPT_MEMO_MAX_ENTRIES) {
        memo.classes.emplace(word.toString(), script);
        // The charge for "hello" is 5 × 2 + 32 = 42 bytes.
        memo.bytes += std::size_t(word.size()) * sizeof(char16_t) + SCRIPT_MEMO_ENTRY_BYTES;
    }
    return script;
}

std::size_t script_memo_bytes()
{
    ScriptMemo& memo = script_memo();
    const std::lock_guard lock(memo.mutex);
    return memo.bytes;
}

std::size_t script_memo_entries()
{
    ScriptMemo& memo = script_memo();
    const std::lock_guard lock(memo.mutex);
    return memo.classes.size();
}

void reset_script_memo_for_tests()
{
    ScriptMemo& memo = script_memo();
    const std::lock_guard lock(memo.mutex);
    memo.classes.clear();
    memo.bytes = 0;
}

} // namespace kavrel
