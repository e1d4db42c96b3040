#include "glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

const char* GlyphThemeName(Glyph glyph) {
  switch (glyph) {
    case Glyph::Open: return "document-open";
    case Glyph::Save: return "document-save";
    case Glyph::Cut: return "edit-cut";
    case Glyph::Copy: return "edit-copy";
    case Glyph::Paste: return "edit-paste";
    case Glyph::Comment: return "";  // the standard names have none
    case Glyph::Erase: return "edit-clear";
    case Glyph::Translate: return "system-run";
    case Glyph::Indent: return "format-indent-more";
    case Glyph::Add: return "list-add";
    case Glyph::Delete: return "list-remove";
  }
  return "";
}

namespace {

// A white page with a folded corner, in the 16-unit grid.
void DrawPage(QPainter& p, QRectF r) {
  QPainterPath page;
  const qreal fold = 3;
  page.moveTo(r.left(), r.top());
  page.lineTo(r.right() - fold, r.top());
  page.lineTo(r.right(), r.top() + fold);
  page.lineTo(r.right(), r.bottom());
  page.lineTo(r.left(), r.bottom());
  page.closeSubpath();
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(70, 70, 70), 1));
  p.drawPath(page);
  // Lines of text on it.
  p.setPen(QPen(QColor(60, 110, 200), 1));
  for (qreal y = r.top() + 3; y < r.bottom() - 1; y += 2.5)
    p.drawLine(QPointF(r.left() + 1.5, y), QPointF(r.right() - 2, y));
}

}  // namespace

// Each glyph is drawn in a 16-unit grid and scaled to the size asked for.
QImage DrawGlyph(Glyph glyph, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 16.0, size / 16.0);
  const QColor dark(50, 50, 50);
  switch (glyph) {
    case Glyph::Open: {  // a yellow folder, its flap open
      p.setPen(QPen(QColor(140, 100, 20), 1));
      p.setBrush(QColor(230, 180, 60));
      p.drawRect(QRectF(1.5, 3.5, 11, 10));
      p.setBrush(QColor(250, 215, 100));
      p.drawPolygon(QPolygonF({{3.5, 7.5}, {15, 7.5}, {12.5, 13.5}, {1.5, 13.5}}));
      break;
    }
    case Glyph::Save: {  // a blue disk with its label and shutter
      p.setPen(QPen(QColor(20, 40, 110), 1));
      p.setBrush(QColor(50, 90, 190));
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4, 1.5, 8, 5));
      p.setBrush(QColor(200, 200, 210));
      p.drawRect(QRectF(4.5, 9.5, 7, 5));
      break;
    }
    case Glyph::Cut: {  // scissors: two blades crossing above two rings
      p.setPen(QPen(QColor(90, 90, 100), 1.4));
      p.drawLine(QPointF(4, 1), QPointF(10.5, 10));
      p.drawLine(QPointF(12, 1), QPointF(5.5, 10));
      p.setPen(QPen(QColor(190, 30, 30), 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(4.5, 12), 2.3, 2.3);
      p.drawEllipse(QPointF(11.5, 12), 2.3, 2.3);
      break;
    }
    case Glyph::Copy:  // two pages, one over the other
      DrawPage(p, QRectF(1.5, 1.5, 8, 10));
      DrawPage(p, QRectF(6.5, 4.5, 8, 10));
      break;
    case Glyph::Paste: {  // a clipboard with a page and its clip
      p.setPen(QPen(QColor(100, 60, 20), 1));
      p.setBrush(QColor(170, 110, 50));
      p.drawRoundedRect(QRectF(1.5, 2.5, 11, 13), 1, 1);
      DrawPage(p, QRectF(6.5, 6.5, 8, 9));
      p.setPen(QPen(dark, 1));
      p.setBrush(QColor(200, 200, 200));
      p.drawRect(QRectF(4.5, 1, 5, 3));
      break;
    }
    case Glyph::Comment: {  // the comment mark
      QFont f("Sans");
      f.setPixelSize(13);
      f.setBold(true);
      p.setFont(f);
      p.setPen(QColor(20, 130, 40));
      p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, "/*");
      break;
    }
    case Glyph::Erase: {  // an eraser, slanted, over a line
      p.setPen(QPen(dark, 1));
      p.setBrush(QColor(240, 120, 150));
      p.drawPolygon(QPolygonF({{7, 2}, {14.5, 7}, {10, 13}, {2.5, 8}}));
      p.setBrush(Qt::white);
      p.drawPolygon(QPolygonF({{2.5, 8}, {6.25, 10.5}, {4, 13.5}, {0.5, 11}}));
      p.drawLine(QPointF(1, 15), QPointF(15, 15));
      break;
    }
    case Glyph::Translate: {  // a green arrow to the right
      p.setPen(QPen(QColor(20, 100, 30), 1));
      p.setBrush(QColor(60, 170, 70));
      p.drawPolygon(QPolygonF({{1.5, 5.5}, {8, 5.5}, {8, 2}, {14.5, 8}, {8, 14}, {8, 10.5}, {1.5, 10.5}}));
      break;
    }
    case Glyph::Indent: {  // lines of text, the inner ones moved in, an arrow
      p.setPen(QPen(dark, 1.5));
      p.drawLine(QPointF(1, 2.5), QPointF(15, 2.5));
      p.drawLine(QPointF(7, 6.5), QPointF(15, 6.5));
      p.drawLine(QPointF(7, 10.5), QPointF(15, 10.5));
      p.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(40, 90, 200));
      p.drawPolygon(QPolygonF({{1, 5}, {5, 8.5}, {1, 12}}));
      break;
    }
    case Glyph::Add:
    case Glyph::Delete: {  // a plus or a minus
      p.setPen(Qt::NoPen);
      p.setBrush(glyph == Glyph::Add ? QColor(40, 150, 50) : QColor(200, 40, 40));
      p.drawRoundedRect(QRectF(2, 6.5, 12, 3), 1, 1);
      if (glyph == Glyph::Add) p.drawRoundedRect(QRectF(6.5, 2, 3, 12), 1, 1);
      break;
    }
  }
  return image;
}

QImage GreyedImage(const QImage& image) {
  QImage grey = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < grey.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
    for (int x = 0; x < grey.width(); ++x) {
      const QRgb c = line[x];
      // Lighter and fainter than the colour image, whatever its colours.
      const int g = 128 + qGray(c) / 2;
      line[x] = qRgba(g, g, g, qAlpha(c) * 2 / 5);
    }
  }
  return grey;
}

QIcon CommandIcon(Glyph glyph) {
  const QString name = QString::fromLatin1(GlyphThemeName(glyph));
  const QIcon theme = name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
  QIcon icon;
  for (int size : {16, 24, 32}) {
    QImage normal = theme.isNull() ? DrawGlyph(glyph, size) : theme.pixmap(size).toImage();
    if (normal.isNull()) normal = DrawGlyph(glyph, size);
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(GreyedImage(normal)), QIcon::Disabled);
  }
  return icon;
}
