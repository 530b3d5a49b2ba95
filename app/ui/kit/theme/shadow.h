#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;
struct BoxShadowSpec;

// Soft shadows and blurs: one separable Gaussian blur, and shadow pictures of rounded boxes kept
// in the pixmap cache under their size, corner radius, blur and colour. UI thread only (the
// blur itself is a pure function and may run on any thread).
namespace Shadow {

// The Gaussian's sigma for a blur radius (the toolkit's rule: blur × 0.57735 + 0.5); 0 for no blur.
double sigmaFor(double blur);
// How far a shadow of that blur reaches beyond its box.
int reachOf(double blur);

// A copy of the image blurred with the given sigma (ARGB32 premultiplied).
QImage gaussianBlur(const QImage &image, double sigma);
// The same blur of a picture drawn in one colour, a quarter of the work: only the picture's
// coverage is blurred, then filled with the colour. Values differ from gaussianBlur's by at most
// one (rounding).
QImage colourBlur(const QImage &image, double sigma, const QColor &colour);

// The pixmap cache's key of a kept picture of a kind ("shadow", "ring") drawn around a rounded
// box of that size, corner radius and extent (blur, ring width) in that colour.
QString pictureKey(QLatin1StringView kind, QSize box, double radius, double extent, const QColor &color);

// The shadow picture of a rounded box of that size: box plus reachOf(blur) on every side.
QPixmap boxShadow(QSize box, double radius, double blur, const QColor &color);

// Paints the shadow of a rounded box at its place (offset and spread applied).
void paint(QPainter &painter, const QRectF &box, double radius, const BoxShadowSpec &shadow);

} // namespace Shadow
