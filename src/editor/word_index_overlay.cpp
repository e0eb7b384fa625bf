// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/word_index_overlay.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include "editor/code_editor.h"
#include "editor/editor_geometry.h"
#include "editor/kept_word_count.h"
#include "ui/dark_color.h"

#include <QPaintEvent>
#include <QPainter>
#include <QImage>
#include <QRegion>
#include <QStaticText>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace kavrel {

namespace {

// The clear rows between a label's digits and the highest ink of its word.
constexpr int LABEL_CLEARANCE_PX = 2;
// Words whose ink top is remembered before the memory starts again.
constexpr qsizetype MAX_INK_TOPS = 4096;

constexpr double MIN_LABEL_POINT_SIZE = 7.0;
constexpr double DEFAULT_BASE_POINT_SIZE = 12.0;

struct NamedColor {
    const char* name;
    int red;
    int green;
    int blue;
};
constexpr std::array<NamedColor, 6> LABEL_COLORS{{
    {"white", 255, 255, 255},
    {"grey", 170, 170, 170},
    {"black", 0, 0, 0},
    {"yellow", 255, 226, 0},
    {"green", 0, 204, 102},
    {"blue", 61, 136, 255},
}};

// The glow is drawn once in each of these directions around the label text.
constexpr int GLOW_REACH_PX = 1;
constexpr std::array<QPoint, 4> GLOW_OFFSETS{{QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)}};

// Sprites of this many distinct labels at the most; then the cache starts afresh.
constexpr qsizetype MAX_LABEL_SPRITES = 4096;

QColor with_alpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

} // namespace

WordIndexOverlay::WordIndexOverlay(CodeEditor* editor) : QWidget(editor), _editor(editor)
{
    setObjectName(QStringLiteral("wordIndexOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

// --- Look

template <typename T>
void WordIndexOverlay::_store_look(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    if (!isHidden())
        update();
}

void WordIndexOverlay::setAdaptiveDensity(bool enabled)
{
    _store_look(_adaptive_density, enabled);
}

void WordIndexOverlay::setVisualOpacities(int backdrop_dark, int backdrop_light, int text, int halo_dark,
                                          int halo_light)
{
    auto fields = std::tie(_backdrop_opacity_dark, _backdrop_opacity_light, _text_opacity, _halo_opacity_dark,
                           _halo_opacity_light);
    const auto wanted = std::make_tuple(backdrop_dark, backdrop_light, text, halo_dark, halo_light);
    if (fields == wanted)
        return;
    fields = wanted;
    if (!isHidden())
        update();
}

void WordIndexOverlay::setTextColorName(const QString& name)
{
    _store_look(_text_color_name, name.trimmed().toLower());
}

void WordIndexOverlay::setLabelAlignmentName(const QString& name)
{
    _store_look(_label_alignment_name, name.trimmed().toLower());
}

QColor WordIndexOverlay::_color_for_name(const QString& name)
{
    for (const NamedColor& entry : LABEL_COLORS) {
        if (name == QLatin1String(entry.name))
            return QColor(entry.red, entry.green, entry.blue);
    }
    return QColor(255, 255, 255);
}

QColor WordIndexOverlay::_text_color() const
{
    return with_alpha(_color_for_name(_text_color_name), _text_opacity);
}

QColor WordIndexOverlay::_glow_color() const
{
    // The glow contrasts with the label colour; its strength follows the background.
    const QColor base = _color_for_name(_text_color_name).lightness() >= 128 ? QColor(0, 0, 0) : QColor(255, 255, 255);
    const bool dark_background = is_dark_color(_editor->palette().color(QPalette::Base));
    return with_alpha(base, dark_background ? _halo_opacity_dark : _halo_opacity_light);
}

QColor WordIndexOverlay::_wash_color() const
{
    if (is_dark_color(_editor->palette().color(QPalette::Base)))
        return with_alpha(QColor(255, 255, 255), _backdrop_opacity_dark);
    return with_alpha(QColor(0, 0, 0), _backdrop_opacity_light);
}

QFont WordIndexOverlay::_overlay_font(int label_count) const
{
    QFont font = _editor->font();
    const double base = font.pointSizeF() > 0 ? font.pointSizeF() : DEFAULT_BASE_POINT_SIZE;
    const double scale = word_index_label_scale(label_count, _adaptive_density);
    font.setPointSizeF(std::max(MIN_LABEL_POINT_SIZE, base * scale));
    return font;
}

// --- Word cache

void WordIndexOverlay::invalidate_cache()
{
    _cache_dirty = true;
    _suppress_repaint = false;
    _skip_rebuild = false;
    if (!isHidden())
        update();
}

void WordIndexOverlay::begin_edit_burst()
{
    _cache_dirty = true;
    _suppress_repaint = true;
    _skip_rebuild = true;
}

void WordIndexOverlay::end_edit_burst()
{
    _suppress_repaint = false;
    _skip_rebuild = false;
    if (!isHidden())
        update();
}

void WordIndexOverlay::_ensure_cache()
{
    // During a burst the stale cache is drawn as it is; it is rebuilt once the burst is over.
    if (!_cache_dirty || _skip_rebuild)
        return;
    _rebuild_cache();
}

void WordIndexOverlay::_rebuild_cache()
{
    ++_cache_rebuilds;
    _cache_dirty = false;
    _block_word_cache.clear();

    // Only the numbering is made here: each paragraph's word count comes from the counts the
    // status counters keep per paragraph when they follow this document, so a rebuild reads
    // no text; otherwise the paragraph is scanned.
    const QTextDocument* document = _editor->document();
    _block_word_cache.resize(static_cast<std::size_t>(document->blockCount()));
    int next_number = 1;
    std::size_t index = 0;
    for (QTextBlock block = document->begin(); block.isValid() && index < _block_word_cache.size();
         block = block.next(), ++index) {
        const std::optional<qsizetype> kept = kept_word_count(block);
        const int count = static_cast<int>(kept ? *kept : qsizetype(extract_word_spans(block.text()).size()));
        if (count > 0) {
            _block_word_cache[index] = {next_number, count};
            next_number += count;
        }
    }
}

std::optional<WordIndexOverlay::BlockWords> WordIndexOverlay::_cache_entry(int block_number)
{
    _ensure_cache();
    if (block_number < 0 || static_cast<std::size_t>(block_number) >= _block_word_cache.size())
        return std::nullopt;
    const BlockWords& entry = _block_word_cache[static_cast<std::size_t>(block_number)];
    if (entry.span_count == 0)
        return std::nullopt;
    return entry;
}

// --- Following the viewport

int WordIndexOverlay::_top_margin() const
{
    return std::max(0, _editor->wordIndexTopMargin());
}

void WordIndexOverlay::sync_with_viewport(const std::optional<QRect>& rect, int dy)
{
    const int top = _top_margin();
    const QRect viewport = _editor->viewport()->geometry();
    const QRect wanted(viewport.x(), viewport.y() - top, viewport.width(), viewport.height() + top);
    if (geometry() != wanted)
        setGeometry(wanted);
    if (isHidden())
        return;
    raise();
    if (dy != 0)
        scroll(0, dy);
    // Typing and the caret ask for partial repaints; during a burst they wait for its end.
    if (_suppress_repaint && rect && dy == 0)
        return;
    if (rect)
        update(rect->translated(0, top));
    else
        update();
}

// --- Labels

std::vector<WordIndexOverlay::DrawItem> WordIndexOverlay::_build_draw_items(const QRect& rect)
{
    std::vector<DrawItem> items;
    _ensure_cache();
    if (_block_word_cache.empty())
        return items;

    const int top_margin = _top_margin();
    const int paint_top = rect.top() - top_margin;
    const int paint_bottom = rect.bottom() - top_margin;
    const int viewport_width = _editor->viewport()->width();
    const QFontMetrics metrics(_editor->font());
    // Labels are as tall as the largest label font; the digits stand on the label's bottom.
    const int label_height = QFontMetrics(_overlay_font(0), this).height();
    const QString font_key = _editor->font().key();
    if (font_key != _ink_top_font) {
        _ink_tops.clear();
        _ink_top_font = font_key;
    }
    const QPointF offset = _editor->contentOffset();

    QTextBlock block = _editor->firstVisibleBlock();
    int block_number = block.blockNumber();
    qreal top = _editor->blockBoundingGeometry(block).translated(offset).top();
    qreal bottom = top + _editor->blockBoundingRect(block).height();
    QTextCursor cursor(_editor->document());
    while (block.isValid() && top <= paint_bottom) {
        const std::size_t index = static_cast<std::size_t>(block_number);
        const BlockWords entry = index < _block_word_cache.size() ? _block_word_cache[index] : BlockWords{};
        if (block.isVisible() && bottom >= paint_top && entry.span_count > 0) {
            const int block_position = block.position();
            const int block_length = block.length() - 1;
            const QString block_text = block.text();
            const std::vector<WordSpan> spans = extract_word_spans(block_text);
            const int span_count = std::min(entry.span_count, static_cast<int>(spans.size()));
            // Only the words on the paragraph's lines inside the painted band get labels, so a
            // long paragraph costs the caret positions of its visible words, not of all of them.
            int band_start = 0;
            int band_end = block_length;
            if (const QTextLayout* lines = block.layout(); lines && lines->lineCount() > 0) {
                band_start = block_length;
                band_end = 0;
                for (int l = 0; l < lines->lineCount(); ++l) {
                    const QTextLine line = lines->lineAt(l);
                    const qreal line_top = top + line.y();
                    if (line_top + line.height() < paint_top || line_top > paint_bottom)
                        continue;
                    band_start = std::min(band_start, line.textStart());
                    band_end = std::max(band_end, line.textStart() + line.textLength());
                }
            }
            const auto word_width = [&](const WordSpan& span) {
                const QStringView word = QStringView(block_text).mid(span.start, span.end - span.start);
                return metrics.horizontalAdvance(word.toString());
            };
            for (int i = 0; i < span_count; ++i) {
                const WordSpan& span = spans[static_cast<std::size_t>(i)];
                // A stale cache may describe a paragraph that has since become shorter.
                if (span.end > block_length || span.start > band_end)
                    break;
                if (span.end < band_start)
                    continue;
                cursor.setPosition(block_position + static_cast<int>(span.start));
                const QRect start = _editor->cursorRect(cursor);
                cursor.setPosition(block_position + static_cast<int>(span.end));
                QRect end = _editor->cursorRect(cursor);
                if (end.top() != start.top()) // broken across lines by wrapping
                    end = QRect(start.x() + word_width(span), start.y(), end.width(), end.height());
                const int left = start.x();
                int right = end.x();
                if (right <= left)
                    right = left + std::max(1, word_width(span));
                if (right < 0 || left > viewport_width)
                    continue;
                if (start.bottom() < paint_top || start.top() > paint_bottom)
                    continue;
                // Above the highest ink of the word (vowel signs and the pulli included), measured
                // from the baseline its line stands on.
                const QTextLayout* lines = block.layout();
                qreal baseline = start.y() + metrics.ascent();
                if (lines && lines->lineCount() > 0) {
                    const QTextLine line = lines->lineForTextPosition(static_cast<int>(span.start));
                    if (line.isValid())
                        baseline = top + line.y() + line.ascent();
                }
                const QString word = block_text.mid(span.start, span.end - span.start);
                const int ink_top = static_cast<int>(std::floor(baseline)) + _ink_top(word, _editor->font());
                const int label_bottom = ink_top + top_margin - LABEL_CLEARANCE_PX - 1;
                const QRect label(left, label_bottom - label_height + 1, std::max(1, right - left), label_height);
                items.push_back({label, QString::number(entry.first_number + i)});
            }
        }
        block = block.next();
        ++block_number;
        top = bottom;
        if (block.isValid())
            bottom = top + _editor->blockBoundingRect(block).height();
    }
    return items;
}

int WordIndexOverlay::_ink_top(const QString& word, const QFont& font)
{
    const auto found = _ink_tops.constFind(word);
    if (found != _ink_tops.constEnd())
        return *found;
    if (_ink_tops.size() >= MAX_INK_TOPS)
        _ink_tops.clear();
    // The shaped glyphs as the editor draws them: marks placed on their letters, each glyph from
    // the family of the pair that has it.
    QTextLayout layout(word, font, _editor->viewport());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    qreal top = 0;
    if (line.isValid()) {
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
                top = std::min(top, positions[i].y() - line.ascent() + raw.boundingRect(glyphs[i]).top());
        }
    }
    const int result = static_cast<int>(std::floor(top));

    _ink_tops.insert(word, result);
    return result;
}

// --- Painting

const WordIndexOverlay::LabelSprite& WordIndexOverlay::_label_sprite(const QString& text, const QFont& font)
{
    const auto found = _label_sprites.constFind(text);
    if (found != _label_sprites.constEnd())
        return *found;
    if (_label_sprites.size() >= MAX_LABEL_SPRITES)
        _label_sprites.clear();

    // The glow reaches one pixel past the text on every side.
    const QFontMetricsF metrics(font, this);
    const qreal text_width = metrics.horizontalAdvance(text);
    const qreal ratio = devicePixelRatioF();
    const QSizeF logical(std::ceil(text_width) + 2 * GLOW_REACH_PX, std::ceil(metrics.height()) + 2 * GLOW_REACH_PX);
    QImage image((logical * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // The same resolution as the widget, so the font has the same pixel size on both.
    image.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setFont(font);
    QStaticText shaped(text);
    shaped.setTextFormat(Qt::PlainText);
    shaped.prepare(QTransform(), font);
    const QPointF origin(GLOW_REACH_PX, GLOW_REACH_PX);
    painter.setPen(_glow_color());
    for (const QPoint& shift : GLOW_OFFSETS)
        painter.drawStaticText(origin + shift, shaped);
    painter.setPen(_text_color());
    painter.drawStaticText(origin, shaped);
    painter.end();
    return *_label_sprites.insert(text, {std::move(image), text_width});
}

void WordIndexOverlay::paintEvent(QPaintEvent* event)
{
    if (isHidden())
        return;
    const std::vector<DrawItem> items = _build_draw_items(event->rect());
    if (items.empty())
        return;

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QFont font = _overlay_font(static_cast<int>(items.size()));

    // The wash covers the text area only, not the clear strip above it.
    const QWidget* viewport = _editor->viewport();
    painter.fillRect(QRect(0, _top_margin(), viewport->width(), viewport->height()), _wash_color());

    // A label's glow and text are drawn once into a sprite, kept while the font and colours
    // stay, so a scroll only places sprites. The text sits in its rectangle as the toolkit's
    // aligned rectangle drawing places a single line, and is cut off at the rectangle's edges;
    // each glow copy may reach one pixel past them, as it would drawn into a moved rectangle.
    const QString look = font.key() + QLatin1Char('|') + QString::number(_text_color().rgba(), 16) + QLatin1Char('|')
                         + QString::number(_glow_color().rgba(), 16) + QLatin1Char('|')
                         + QString::number(devicePixelRatioF());
    if (look != _label_sprite_look) {
        _label_sprites.clear();
        _label_sprite_look = look;
    }
    const qreal text_ascent = QFontMetricsF(font, this).ascent();
    for (const DrawItem& item : items) {
        const LabelSprite& sprite = _label_sprite(item.text, font);
        const qreal x =
            aligned_label_text_left(item.rect.x(), item.rect.width(), sprite.text_width, _label_alignment_name);
        const qreal y = item.rect.bottom() + 1 - text_ascent;
        QRegion clip(item.rect.adjusted(-GLOW_REACH_PX, 0, GLOW_REACH_PX, 0));
        clip += item.rect.adjusted(0, -GLOW_REACH_PX, 0, GLOW_REACH_PX);
        painter.setClipRegion(clip);
        painter.drawImage(QPointF(std::round(x) - GLOW_REACH_PX, std::round(y) - GLOW_REACH_PX), sprite.image);
    }
}

} // namespace kavrel
