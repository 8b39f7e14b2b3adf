/*
 * Styles parts of a QLabel's text by keeping its plain text and a list of styled ranges as dynamic
 * properties on the label, then rebuilding rich-text HTML from both after every change.
 * setLabelAttributeTextwithArray replaces the text and all ranges from a list of runs.
 * styleLabelRange appends one range, first starting over from the label's current text if that
 * differs from the last HTML rendered. The fitting helpers measure the text on one line with
 * QFontMetrics against the label's contents rectangle.
 */
#include "LabelText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVariant>
#include <QVariantMap>

#include <vector>

namespace uikit {

namespace {

// The plain text and the styled ranges of a label, kept as its properties so later calls add to
// them and they go with the label.
const char kPlainProperty[] = "uikit_plainText";
const char kRangesProperty[] = "uikit_styledRanges";
// The HTML last set by render, kept so styleLabelRange can tell whether setText was called on the
// label since.
const char kRenderedProperty[] = "uikit_renderedText";

// Start and length count characters of the plain text; an invalid colour or an unresolved font
// attribute adds nothing to the span's style.
struct Range {
    int start = 0;
    int length = 0;
    QFont font;
    QColor color;
};

std::vector<Range> rangesOf(const QLabel* label)
{
    std::vector<Range> ranges;
    for (const QVariant& item : label->property(kRangesProperty).toList()) {
        const QVariantMap m = item.toMap();
        ranges.push_back({m.value(QStringLiteral("start")).toInt(), m.value(QStringLiteral("length")).toInt(),
                          m.value(QStringLiteral("font")).value<QFont>(),
                          m.value(QStringLiteral("color")).value<QColor>()});
    }
    return ranges;
}

void setRanges(QLabel* label, const std::vector<Range>& ranges)
{
    QVariantList list;
    for (const Range& r : ranges)
        list.append(QVariantMap{{QStringLiteral("start"), r.start},
                                {QStringLiteral("length"), r.length},
                                {QStringLiteral("font"), r.font},
                                {QStringLiteral("color"), r.color}});
    label->setProperty(kRangesProperty, list);
}

// Builds an inline style from only the set parts, e.g. a valid colour plus a font given pixel size
// 14 and bold yields "color:#rrggbb;font-size:14px;font-weight:bold;".
QString css(const QFont& font, const QColor& color)
{
    QString style;
    if (color.isValid())
        style += QStringLiteral("color:%1;").arg(color.name());
    // Only what the run's font sets; the rest comes from the label.
    if (font.resolveMask() & QFont::FamilyResolved)
        style += QStringLiteral("font-family:'%1';").arg(font.family());
    if (font.resolveMask() & QFont::SizeResolved) {
        // pixelSize() is not positive when the size was given in points, so the point size is
        // written instead.
        if (font.pixelSize() > 0)
            style += QStringLiteral("font-size:%1px;").arg(font.pixelSize());
        else
            style += QStringLiteral("font-size:%1pt;").arg(font.pointSizeF());
    }
    if (font.resolveMask() & QFont::WeightResolved)
        style += font.bold() ? QStringLiteral("font-weight:bold;") : QStringLiteral("font-weight:normal;");
    return style;
}

void render(QLabel* label)
{
    const QString text = label->property(kPlainProperty).toString();
    const std::vector<Range> ranges = rangesOf(label);
    // Which range styles each character: the latest one given wins.
    std::vector<int> owner(size_t(text.size()), -1);
    // Later ranges overwrite earlier ones per character, e.g. ranges [0,5) then [2,4) on a
    // 6-character text leave owners 0,0,1,1,0,-1.
    for (size_t r = 0; r < ranges.size(); ++r)
        for (int i = ranges[r].start; i < ranges[r].start + ranges[r].length; ++i)
            owner[size_t(i)] = int(r);
    QString html;
    int i = 0;
    // Each pass takes the longest stretch from i with one owner, so neighbouring characters of one
    // range share a single span; escaping each piece keeps the markup well formed.
    while (i < text.size()) {
        int j = i;
        while (j < text.size() && owner[size_t(j)] == owner[size_t(i)])
            ++j;
        const QString piece = text.mid(i, j - i).toHtmlEscaped();
        const int r = owner[size_t(i)];
        if (r < 0)
            html += piece;
        else
            html += QStringLiteral("<span style=\"%1\">%2</span>")
                        .arg(css(ranges[size_t(r)].font, ranges[size_t(r)].color), piece);
        i = j;
    }
    // The format is forced to rich text so the markup is parsed rather than left to
    // auto-detection.
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    label->setProperty(kRenderedProperty, html);
}

}   // namespace

void setLabelAttributeTextwithArray(QLabel* label, const QList<TextRun>& runs)
{
    if (!label)
        return;
    QString joined;
    for (const TextRun& run : runs)
        joined += run.text;
    label->setProperty(kPlainProperty, joined);
    std::vector<Range> ranges;
    for (const TextRun& run : runs) {
        // indexOf finds the first occurrence, so runs "ab","ab" both style characters 0 to 1; an
        // empty run is skipped, as it would style nothing.
        const int at = run.text.isEmpty() ? -1 : int(joined.indexOf(run.text));
        if (at >= 0)
            ranges.push_back({at, int(run.text.size()), run.font, run.color});
    }
    setRanges(label, ranges);
    render(label);
}

void styleLabelRange(QLabel* label, int start, int length, const QFont& font, const QColor& color)
{
    if (!label)
        return;
    // A label whose text was set since the last styling starts afresh from that text.
    QString plain = label->property(kPlainProperty).toString();
    if (label->text() != label->property(kRenderedProperty).toString()) {
        plain = label->text();
        label->setProperty(kPlainProperty, plain);
        setRanges(label, {});
    }
    // Clamped into the text, e.g. start -3, length 5 on 10 characters gives 0 to 2; a negative
    // length gives to == from, so nothing is added but the label is still rendered.
    const int from = qBound(0, start, int(plain.size()));
    const int to = qBound(from, start + length, int(plain.size()));
    if (to > from) {
        std::vector<Range> ranges = rangesOf(label);
        ranges.push_back({from, to - from, font, color});
        setRanges(label, ranges);
    }
    render(label);
}

QFont fontOfSize(int pixelSize, bool bold)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

bool labelShowsWholeText(const QLabel* label)
{
    const QFontMetrics metrics(label->font());
    const QRect room = label->contentsRect();
    return metrics.horizontalAdvance(label->text()) <= room.width() && metrics.height() <= room.height();
}

// Steps down one pixel at a time; with pixelSize 20 and floor 12 it measures 20 through 13 and
// otherwise ends on 12, which only the final check measures. If pixelSize is not above the floor,
// pixelSize is used as is.
bool fitLabelText(QLabel* label, int pixelSize, int floorPixelSize)
{
    QFont font = label->font();
    const int width = label->contentsRect().width();
    int size = pixelSize;
    for (; size > floorPixelSize; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(label->text()) <= width)
            break;
    }
    font.setPixelSize(size);
    if (label->font() != font)
        label->setFont(font);
    return QFontMetrics(font).horizontalAdvance(label->text()) <= width;
}

}   // namespace uikit
