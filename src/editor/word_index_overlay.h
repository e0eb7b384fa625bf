// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/words.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace kavrel {

class CodeEditor;

// Numbers every word of the editor's document, 1 to N in reading order, and shows each visible
// word's number as a small label just above it. A transparent child of the editor lying over
// the viewport and the clear strip above it; it never takes mouse input and starts hidden.
//
// The words are those of the word counter (append_word_spans). A cache holds the running number
// of each paragraph's first word, made from the word counts kept per paragraph
// (`KeptWordCount`, which the status counters keep) when the document has them; a
// paragraph's spans are found when it is drawn.
// During an edit burst (begin_edit_burst until invalidate_cache or end_edit_burst) the stale
// cache stays in use and partial repaints are skipped, so typing never rebuilds it.
class WordIndexOverlay : public QWidget {
    Q_OBJECT

public:
    // One label: its rectangle in overlay coordinates and its text, the word's number. The
    // rectangle ends a little above the highest ink of its word; the digits stand on its bottom.
    struct DrawItem {
        QRect rect;
        QString text;
    };

    // The words of one paragraph in the cache: the number of its first word and how many words
    // it has. A paragraph without words has a count of 0.
    struct BlockWords {
        int first_number = 0;
        int span_count = 0;
    };

    explicit WordIndexOverlay(CodeEditor* editor);

    void setAdaptiveDensity(bool enabled);
    bool adaptiveDensity() const { return _adaptive_density; }
    // Opacities 0..255, already normalised by the caller.
    void setVisualOpacities(int backdrop_dark, int backdrop_light, int text, int halo_dark, int halo_light);
    // Trimmed and lower-cased; names outside the colour table draw white.
    void setTextColorName(const QString& name);
    QString textColorName() const { return _text_color_name; }
    // "left", "center" or "right" after trimming and lower-casing; any other name centres.
    void setLabelAlignmentName(const QString& name);
    QString labelAlignmentName() const { return _label_alignment_name; }

    // Marks the cache stale and ends any edit burst; repaints when shown.
    void invalidate_cache();
    // A change of the document's contents: the cache is stale, and until the burst ends the
    // stale cache is drawn and partial repaints are skipped.
    void begin_edit_burst();
    // The burst is over: a shown overlay repaints whole, rebuilding the cache once.
    void end_edit_burst();
    bool inEditBurst() const { return _suppress_repaint; }

    // Follows the viewport: places the overlay over it and the top strip, scrolls its pixels by
    // `dy`, and repaints `rect` (viewport coordinates) or, without one, everything.
    void sync_with_viewport(const std::optional<QRect>& rect = std::nullopt, int dy = 0);

    // The colour of a label colour name ("white", "grey", "black", "yellow", "green", "blue").
    static QColor _color_for_name(const QString& name);
    // Label text, glow and wash colours for the present settings and editor palette.
    QColor _text_color() const;
    QColor _glow_color() const;
    QColor _wash_color() const;
    // The editor's font at the label size for `label_count` labels in one paint pass.
    QFont _overlay_font(int label_count) const;
    // The labels for `rect` (overlay coordinates), rebuilding the cache first when needed.
    std::vector<DrawItem> _build_draw_items(const QRect& rect);
    // The paragraph `block_number`'s cache entry, or none when it has no words; rebuilds first.
    std::optional<BlockWords> _cache_entry(int block_number);
    // How many times the cache was rebuilt.
    quint64 cacheRebuilds() const { return _cache_rebuilds; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A label's glow and text drawn once, and the width of its text.
    struct LabelSprite {
        QImage image;
        qreal text_width = 0;
    };
    const LabelSprite& _label_sprite(const QString& text, const QFont& font);

    // Stores a changed look setting and repaints a shown overlay.
    template <typename T>
    void _store_look(T& field, const T& value);
    void _ensure_cache();
    void _rebuild_cache();
    int _top_margin() const;

    CodeEditor* _editor = nullptr;
    bool _adaptive_density = true;
    int _backdrop_opacity_dark = 78;
    int _backdrop_opacity_light = 70;
    int _text_opacity = 255;
    int _halo_opacity_dark = 230;
    int _halo_opacity_light = 245;
    QString _text_color_name = QStringLiteral("white");
    QString _label_alignment_name = QStringLiteral("right");
    bool _cache_dirty = true;
    // Indexed by block number; blocks past the end have no words. The spans themselves are
    // found when a paragraph is drawn.
    std::vector<BlockWords> _block_word_cache;
    bool _suppress_repaint = false;
    bool _skip_rebuild = false;
    quint64 _cache_rebuilds = 0;
    // The label sprites, valid for the font, colours and pixel ratio named by the look key.
    QHash<QString, LabelSprite> _label_sprites;
    // How far above its baseline each word's ink reaches (a negative number of pixels), in the
    // editor font named by `_ink_top_font`.
    int _ink_top(const QString& word, const QFont& font);
    QHash<QString, int> _ink_tops;
    QString _ink_top_font;
    QString _label_sprite_look;
};

} // namespace kavrel
