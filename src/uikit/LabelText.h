#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

class QLabel;

namespace uikit {

// A piece of a label's text with its own font and colour.
struct TextRun {
    QString text;
    QFont font;
    QColor color;
};

// The label's text becomes every run's text joined in order; each run's font and colour go to
// the first place its text occurs in the joined text (so a run repeated later styles the first
// occurrence). The rest keeps the label's own style.
void setLabelAttributeTextwithArray(QLabel* label, const QList<TextRun>& runs);

// Gives `length` characters from `start` of the label's current text their own font and colour,
// keeping the styles given before. Out-of-range parts are ignored.
void styleLabelRange(QLabel* label, int start, int length, const QFont& font, const QColor& color);

// A font of `pixelSize` pixels (points on the phone-shaped window), bold or not.
QFont fontOfSize(int pixelSize, bool bold = false);

// Numbers are never elided: gives the label the largest font from `pixelSize` down to
// `floorPixelSize` (keeping its weight) at which its whole text fits its current width on one
// line. Returns false when even the floor is too wide; the caller then gives it more room.
// The label's style sheet must not set a font size, or it would win over this one.
bool fitLabelText(QLabel* label, int pixelSize, int floorPixelSize);
// Whether the label's whole text fits its contents width on one line in its current font.
bool labelShowsWholeText(const QLabel* label);

}   // namespace uikit
