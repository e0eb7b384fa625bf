// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/pdf_writer.h"

#include <QBuffer>
#include <QFontInfo>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QBrush>
#include <QPdfWriter>
#include <QPixmap>
#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextCursor>
#include <QTextLayout>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace kavrel {
namespace {

// One deleter with an overload per cairo or Pango type, so CairoPtr<T> frees each object with that
// library's own release call; unique_ptr skips the call for null.
struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    void operator()(PangoLayout* l) const { g_object_unref(l); }
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
template <typename T> using CairoPtr = std::unique_ptr<T, CairoDeleter>;

// cairo's stream callback: `closure` is the QSaveFile handed over in start(). A short write
// returns CAIRO_STATUS_WRITE_ERROR, which cairo keeps as the surface's status and finish() then
// reports.
cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length)
{
    auto* file = static_cast<QSaveFile*>(closure);
    return file->write(reinterpret_cast<const char*>(data), length) == qint64(length) ? CAIRO_STATUS_SUCCESS
                                                                                      : CAIRO_STATUS_WRITE_ERROR;
}

// Qt maps points as x' = m11·x + m21·y + dx and y' = m12·x + m22·y + dy, which is cairo's xx, yx,
// xy, yy, x0, y0 in that order; the projective terms m13, m23 and m33 are not carried over.
cairo_matrix_t to_cairo(const QTransform& t)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy());
    return m;
}

void add_path(cairo_t* cr, const QPainterPath& path)
{
    cairo_new_path(cr);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            cairo_move_to(cr, e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            cairo_line_to(cr, e.x, e.y);
            break;
        // Qt stores a cubic as one CurveToElement, its first control point, followed by two
        // CurveToDataElements, the second control point and the end; all three are read here and
        // the index skips the two data elements.
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            cairo_curve_to(cr, e.x, e.y, c2.x, c2.y, end.x, end.y);
            i += 2;
            break;
        }
        // A data element reached on its own, outside a curve, adds nothing to the path.
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
}

void set_colour(cairo_t* cr, const QColor& colour, qreal opacity)
{
    const QColor c = colour.toRgb();
    // The painter's opacity multiplies the colour's own alpha: a colour at alpha 0.5 drawn at
    // opacity 0.5 lands at 0.25.
    cairo_set_source_rgba(cr, c.redF(), c.greenF(), c.blueF(), c.alphaF() * opacity);
}

// Draws what QPainter hands it onto a cairo context whose user space is the page's printable
// area in device pixels. Text items are laid out again by Pango from their characters at the
// same baseline, font and colour, so cairo writes each cluster's characters into the text layer.
class CairoPaintEngine final : public QPaintEngine {
public:
    // The features declared tell QPainter which work this engine does itself, so transforms, paths
    // and alpha reach it unchanged instead of being emulated; `page` maps device pixels to PDF
    // points, and one Pango layout serves every text item.
    CairoPaintEngine(cairo_t* cr, const cairo_matrix_t& page, int dpi)
        : QPaintEngine(PrimitiveTransform | PatternTransform | PixmapTransform | PainterPaths | AlphaBlend
                       | Antialiasing | ConstantOpacity | PaintOutsidePaintEvent),
          cr_(cr), page_(page), dpi_(dpi), layout_(pango_cairo_create_layout(cr))
    {
        // Unhinted metrics keep Pango's advances at the outline widths Qt laid the text out with.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(pango_layout_get_context(layout_.get()), options);
        cairo_font_options_destroy(options);
        pango_layout_set_single_paragraph_mode(layout_.get(), TRUE);
    }

    // Nothing to do here: CairoPdfDevice opens and finishes the surface itself in start() and
    // finish().
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    // Only the parts QPainter marks dirty are copied. The transform is taken before the clip, so a
    // clip that arrives together with a new transform is converted to device pixels with the new
    // one.
    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyTransform)
            transform_ = state.transform();
        if (flags & DirtyPen)
            pen_ = state.pen();
        if (flags & DirtyBrush)
            brush_ = state.brush();
        if (flags & DirtyOpacity)
            opacity_ = state.opacity();
        if (flags & DirtyClipEnabled)
            clip_enabled_ = state.isClipEnabled();
        if (flags & DirtyClipPath)
            update_clip(state.clipPath(), state.clipOperation());
        if (flags & DirtyClipRegion) {
            QPainterPath path;
            path.addRegion(state.clipRegion());
            update_clip(path, state.clipOperation());
        }
    }

    void drawPath(const QPainterPath& path) override
    {
        Scope scope(*this);
        add_path(cr_, path);
        fill_and_stroke(path.fillRule());
    }

    // All the rectangles form one path, filled and outlined in a single pass.
    void drawRects(const QRectF* rects, int count) override
    {
        Scope scope(*this);
        cairo_new_path(cr_);
        for (int i = 0; i < count; ++i)
            cairo_rectangle(cr_, rects[i].x(), rects[i].y(), rects[i].width(), rects[i].height());
        fill_and_stroke(Qt::WindingFill);
    }

    // Lines are only stroked; the brush does not apply to them.
    void drawLines(const QLineF* lines, int count) override
    {
        Scope scope(*this);
        cairo_new_path(cr_);
        for (int i = 0; i < count; ++i) {
            cairo_move_to(cr_, lines[i].x1(), lines[i].y1());
            cairo_line_to(cr_, lines[i].x2(), lines[i].y2());
        }
        stroke();
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (count < 1)
            return;
        Scope scope(*this);
        cairo_new_path(cr_);
        cairo_move_to(cr_, points[0].x(), points[0].y());
        for (int i = 1; i < count; ++i)
            cairo_line_to(cr_, points[i].x(), points[i].y());
        // A polyline stays open and is never filled; the other modes close the shape and fill it
        // by their own rule.
        if (mode == PolylineMode) {
            stroke();
            return;
        }
        cairo_close_path(cr_);
        fill_and_stroke(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    }

    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        // Pixmaps go through the image path, converted to a QImage first.
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        // The source rectangle is rounded out to whole pixels and converted to premultiplied
        // ARGB32, the layout cairo's ARGB32 surfaces use, so rows can be copied byte for byte.
        const QImage part = image.copy(sr.toAlignedRect()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (part.isNull() || r.isEmpty())
            return;
        // cairo may read the pixels only when the page is finished, so it gets its own copy.
        CairoPtr<cairo_surface_t> pixels(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, part.width(), part.height()));
        // The surface is flushed before its pixels are written directly and marked dirty
        // afterwards, as cairo requires for direct access; rows are copied one by one because
        // cairo's stride may be wider than width × 4.
        cairo_surface_flush(pixels.get());
        unsigned char* data = cairo_image_surface_get_data(pixels.get());
        const int stride = cairo_image_surface_get_stride(pixels.get());
        for (int y = 0; y < part.height(); ++y)
            std::memcpy(data + y * stride, part.constScanLine(y), size_t(part.width()) * 4);
        cairo_surface_mark_dirty(pixels.get());

        Scope scope(*this);
        cairo_translate(cr_, r.x(), r.y());
        // Image pixels are stretched onto the target rectangle: a 200 × 100 image drawn into a 100
        // × 50 rectangle is scaled by 0.5 both ways.
        cairo_scale(cr_, r.width() / part.width(), r.height() / part.height());
        cairo_set_source_surface(cr_, pixels.get(), 0, 0);
        cairo_paint_with_alpha(cr_, opacity_);
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QString text = item.text();
        if (text.isEmpty() || pen_.style() == Qt::NoPen)
            return;
        // Text clipped away belongs to another page: keeping it out of this page's text layer
        // keeps copy and search free of doubled lines.
        if (clip_enabled_ && clip_ && !clip_->boundingRect().contains(transform_.map(p)))
            return;
        Scope scope(*this);
        const QByteArray utf8 = text.toUtf8();
        pango_layout_set_font_description(layout_.get(), font_description(item.font()));
        pango_layout_set_text(layout_.get(), utf8.constData(), int(utf8.size()));
        // Called after the Scope has set the matrix, so the layout's metrics follow the current
        // transform.
        pango_cairo_update_layout(cr_, layout_.get());
        set_colour(cr_, pen_.color(), opacity_);
        // pango_cairo_show_layout_line puts the line's baseline start at the current point, so `p`
        // is taken as the baseline.
        cairo_move_to(cr_, p.x(), p.y());
        pango_cairo_show_layout_line(cr_, pango_layout_get_line_readonly(layout_.get(), 0));
    }

    // Emits the page drawn so far and starts a blank one on the same context.
    void new_page() { cairo_show_page(cr_); }

private:
    // Sets up the context for one drawing call (page, clip, painter's transform) and puts it
    // back afterwards.
    struct Scope {
        // The order matters: the page matrix comes first so the clip, kept in device pixels, lands
        // in place, and the painter's transform is added only after the clip is set. cairo_restore
        // in the destructor undoes the matrix, the clip and the source before the next call.
        explicit Scope(CairoPaintEngine& e) : cr(e.cr_)
        {
            cairo_save(cr);
            cairo_set_matrix(cr, &e.page_);
            if (e.clip_enabled_ && e.clip_) {
                add_path(cr, *e.clip_);
                cairo_set_fill_rule(cr, e.clip_->fillRule() == Qt::OddEvenFill ? CAIRO_FILL_RULE_EVEN_ODD
                                                                                : CAIRO_FILL_RULE_WINDING);
                cairo_clip(cr);
            }
            const cairo_matrix_t painter = to_cairo(e.transform_);
            cairo_transform(cr, &painter);
        }
        ~Scope() { cairo_restore(cr); }
        cairo_t* cr;
    };

    // The clip arrives in the painter's coordinates of the moment; it is kept in device pixels.
    void update_clip(const QPainterPath& path, Qt::ClipOperation op)
    {
        // NoClip drops the clip; IntersectClip narrows an existing one; any other operation, or an
        // intersection when no clip is set, makes this path the clip.
        const QPainterPath device = transform_.map(path);
        if (op == Qt::NoClip)
            clip_.reset();
        else if (op == Qt::IntersectClip && clip_)
            clip_ = clip_->intersected(device);
        else
            clip_ = device;
    }

    void fill_and_stroke(Qt::FillRule rule)
    {
        // fill_preserve keeps the path so the stroke that follows outlines the same shape.
        if (brush_.style() != Qt::NoBrush) {
            cairo_set_fill_rule(cr_, rule == Qt::OddEvenFill ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            set_colour(cr_, brush_.color(), opacity_);
            cairo_fill_preserve(cr_);
        }
        stroke();
    }

    void stroke()
    {
        // cairo_stroke consumes the path; with no pen it is cleared instead, so either way no path
        // is left behind.
        if (pen_.style() == Qt::NoPen) {
            cairo_new_path(cr_);
            return;
        }
        // A cosmetic pen of width 0 is one device pixel wide.
        cairo_set_line_width(cr_, pen_.widthF() > 0 ? pen_.widthF() : 1.0);
        // Flat caps map to butt and round caps to round; any other cap style is drawn square.
        cairo_set_line_cap(cr_, pen_.capStyle() == Qt::FlatCap     ? CAIRO_LINE_CAP_BUTT
                                : pen_.capStyle() == Qt::RoundCap ? CAIRO_LINE_CAP_ROUND
                                                                  : CAIRO_LINE_CAP_SQUARE);
        set_colour(cr_, pen_.color(), opacity_);
        cairo_stroke(cr_);
    }

    // The Pango font of a Qt font at this device's resolution; kept per font.
    const PangoFontDescription* font_description(const QFont& font)
    {
        // Fonts are keyed by QFont::key(); the map owns each description and keeps its address
        // stable, so the returned pointer lasts as long as the engine.
        const QString key = font.key();
        auto found = fonts_.find(key);
        if (found != fonts_.end())
            return found->second.get();
        CairoPtr<PangoFontDescription> desc(pango_font_description_new());
        // The whole family list, so that Pango draws Tamil in the Tamil family of the pair, as
        // the page was laid out, rather than in whatever its own fallback prefers.
        const QString families = font.families().isEmpty() ? QFontInfo(font).family()
                                                           : font.families().join(QLatin1Char(','));
        pango_font_description_set_family(desc.get(), families.toUtf8().constData());
        // A point size is converted to device pixels, e.g. 12 pt at 300 dpi is 12 × 300 / 72 = 50
        // px; a font sized in pixels keeps its pixel size. Pango takes the size in its own units,
        // hence PANGO_SCALE.
        const double pixels = font.pointSizeF() > 0 ? font.pointSizeF() * dpi_ / 72.0 : double(font.pixelSize());
        pango_font_description_set_absolute_size(desc.get(), pixels * PANGO_SCALE);
        pango_font_description_set_weight(desc.get(), PangoWeight(font.weight()));
        pango_font_description_set_style(desc.get(), font.italic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        const PangoFontDescription* result = desc.get();
        fonts_.emplace(key, std::move(desc));
        return result;
    }

    cairo_t* cr_;
    cairo_matrix_t page_;
    int dpi_;
    CairoPtr<PangoLayout> layout_;
    std::unordered_map<QString, CairoPtr<PangoFontDescription>> fonts_;
    QTransform transform_;
    QPen pen_;
    QBrush brush_;
    qreal opacity_ = 1.0;
    bool clip_enabled_ = false;
    // Empty when no clip is set; otherwise held in device pixels.
    std::optional<QPainterPath> clip_;
};

// A PDF writer whose page set-up, metrics and page breaks are Qt's own, so that
// QTextDocument::print paginates exactly as it would for the toolkit's printer, while the
// painting goes to cairo.
class CairoPdfDevice final : public QPdfWriter {
public:
    // The QPdfWriter base supplies Qt's page metrics and is never painted through: the buffer only
    // satisfies its constructor, and paintEngine() hands QPainter the cairo engine instead. The
    // resolution and A4 layout with margins set here fix the device size that QTextDocument::print
    // paginates by.
    explicit CairoPdfDevice(QIODevice* unused) : QPdfWriter(unused)
    {
        setResolution(PDF_RESOLUTION_DPI);
        setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                  QMarginsF(PDF_MARGIN_LEFT_MM, PDF_MARGIN_TOP_MM, PDF_MARGIN_RIGHT_MM,
                                            PDF_MARGIN_BOTTOM_MM),
                                  QPageLayout::Millimeter));
    }

    // Opens the cairo surface on `file`; false when cairo could not start a PDF there.
    bool start(QSaveFile& file)
    {
        const QPageLayout layout = pageLayout();
        const QRectF page = layout.fullRectPoints();
        // The surface spans the whole A4 page in points and writes through write_to_file into
        // `file`, which must stay open until finish().
        surface_.reset(cairo_pdf_surface_create_for_stream(write_to_file, &file, page.width(), page.height()));
        cr_.reset(cairo_create(surface_.get()));
        // cairo_create on a failed surface gives a context already in error, so this one check
        // covers both steps.
        if (cairo_status(cr_.get()) != CAIRO_STATUS_SUCCESS)
            return false;
        const QPointF origin = layout.paintRectPoints().topLeft();
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, origin.x(), origin.y());
        // Device pixels become points placed inside the margins: the origin moves to the printable
        // area's top-left, then each pixel is scaled by 72 / dpi, e.g. 0.24 pt at 300 dpi.
        cairo_matrix_scale(&m, 72.0 / PDF_RESOLUTION_DPI, 72.0 / PDF_RESOLUTION_DPI);
        engine_ = std::make_unique<CairoPaintEngine>(cr_.get(), m, PDF_RESOLUTION_DPI);
        return true;
    }

    // Completes the file's PDF; the failure's text, or none.
    std::optional<QString> finish()
    {
        // Torn down in order: the engine, whose layout refers to the context, goes first, then the
        // context; finishing the surface writes the rest of the PDF through write_to_file, and its
        // status is read before the surface is freed.
        engine_.reset();
        cr_.reset();
        cairo_surface_finish(surface_.get());
        const cairo_status_t status = cairo_surface_status(surface_.get());
        surface_.reset();
        if (status != CAIRO_STATUS_SUCCESS)
            return QString::fromUtf8(cairo_status_to_string(status));
        return std::nullopt;
    }

    bool newPage() override
    {
        // Before start() there is no engine, so no page can be begun.
        if (!engine_)
            return false;
        engine_->new_page();
        return true;
    }

protected:
    // Null until start(); QPainter draws on this device only through the cairo engine.
    QPaintEngine* paintEngine() const override { return engine_.get(); }

private:
    CairoPtr<cairo_surface_t> surface_;
    CairoPtr<cairo_t> cr_;
    std::unique_ptr<CairoPaintEngine> engine_;
};

} // namespace

namespace {

// The resolution QTextDocument::print takes the document's own sizes in.
qreal source_dpi(bool vertical)
{
    // 96 when the application forces 96 dpi, otherwise the primary screen's logical dpi rounded to
    // a whole number, and 100 when there is no screen.
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return qRound(vertical ? screen->logicalDotsPerInchY() : screen->logicalDotsPerInchX());
    return 100;
}

// Where a block's line `line` starts, in the laid-out document.
qreal line_top(const QTextBlock& block, int line)
{
    const QTextLayout* layout = block.layout();
    // The block's position in the document plus the line's offset within the block; the block must
    // already be laid out.
    return layout->position().y() + layout->lineAt(line).y();
}

} // namespace

std::optional<std::unique_ptr<QTextDocument>> keep_headings_with_next(const QTextDocument& document,
                                                                       QPaintDevice& device)
{
    // Laid out as the print operation lays out its copy: on the device, in pages of the
    // device's size, inside the 2 cm inner margin it adds.
    std::unique_ptr<QTextDocument> copy(document.clone());
    const QTextFrameFormat original_frame = copy->rootFrame()->frameFormat();
    const QSizeF original_page = copy->pageSize();
    QTextFrameFormat frame = original_frame;
    // Two centimetres in source pixels, truncated: 2 / 2.54 × 96 = 75.6 gives 75 at 96 dpi.
    const int horizontal = int((2 / 2.54) * source_dpi(false));
    const int vertical = int((2 / 2.54) * source_dpi(true));
    frame.setLeftMargin(horizontal);
    frame.setRightMargin(horizontal);
    frame.setTopMargin(vertical);
    frame.setBottomMargin(vertical);
    copy->rootFrame()->setFrameFormat(frame);
    // Laying the copy out on the PDF device measures it with that device's metrics.
    copy->documentLayout()->setPaintDevice(&device);
    const qreal page_height = device.height();
    // A device without height cannot be paged; the caller then prints the original unchanged.
    if (page_height <= 0)
        return std::nullopt;
    copy->setPageSize(QSizeF(device.width(), page_height));
    // Page index by floor division: with pages 1000 pixels high, y = 2500 lies on page 2, counting
    // from 0.
    const auto page_of = [page_height](qreal y) { return static_cast<long long>(std::floor(y / page_height)); };

    // Each heading pushed to the next page moves what follows, so the pages are looked at
    // again after every move; a heading moves at most once.
    bool moved_any = false;
    for (bool moved = true; moved;) {
        moved = false;
        copy->documentLayout()->documentSize(); // lays the whole copy out
        for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
            QTextBlockFormat format = block.blockFormat();
            // Only heading blocks (level 1 or more) that do not already break before are looked
            // at; this is what limits each heading to one move and ends the loop.
            if (format.headingLevel() <= 0 || format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            const QTextBlock next = block.next();
            // Both the heading and the block after it need at least one laid-out line to be
            // compared.
            if (!next.isValid() || !block.layout() || block.layout()->lineCount() == 0 || !next.layout()
                || next.layout()->lineCount() == 0)
                continue;
            const long long heading_page = page_of(line_top(block, block.layout()->lineCount() - 1));
            // A heading moves when the block after it starts on a later page than the heading's
            // last line, and the heading itself lies whole on one page: with pages of 1000, a
            // heading at 950 followed by text at 1010 goes to page 1.
            if (page_of(line_top(next, 0)) <= heading_page || page_of(line_top(block, 0)) != heading_page)
                continue;
            format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
            // Written back through a cursor on the copy, since a QTextBlock's format cannot be
            // changed in place.
            QTextCursor(block).setBlockFormat(format);
            moved = moved_any = true;
            break;
        }
    }
    // Nothing moved: the caller prints the original document instead of the copy.
    if (!moved_any)
        return std::nullopt;
    // The print operation applies its own margins and page size to the copy it makes, so only the
    // page-break flags are kept and the copy's frame and page size go back to the original's.
    copy->rootFrame()->setFrameFormat(original_frame);
    copy->setPageSize(original_page);
    return copy;
}

std::optional<QString> print_to_pdf(const QTextDocument& document, const QString& path)
{
    // QSaveFile writes to a temporary file and replaces `path` only on commit; the direct-write
    // fallback writes `path` itself where no temporary file can be made beside it.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();

    QBuffer unused;
    CairoPdfDevice device(&unused);
    // A start failure yields cairo's status text, or the fixed message when the status names none.
    if (!device.start(file))
        return device.finish().value_or(QStringLiteral("could not start the PDF"));
    // The copy with headings moved is printed when there is one, else the caller's document.
    if (std::optional<std::unique_ptr<QTextDocument>> kept = keep_headings_with_next(document, device))
        (*kept)->print(&device);
    else
        document.print(&device);
    if (const std::optional<QString> error = device.finish()) {
        // cancelWriting drops what was written, so a failed PDF is not committed to `path`.
        file.cancelWriting();
        return error;
    }
    // commit moves the temporary file into place; its failure is reported like any other.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace kavrel
