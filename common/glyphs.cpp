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
    case Glyph::SaveAs: return "document-save-as";
    case Glyph::Print: return "document-print";
    case Glyph::PrintSetup: return "document-page-setup";
    case Glyph::Exit: return "application-exit";
    case Glyph::Undo: return "edit-undo";
    case Glyph::Find: return "edit-find";
    case Glyph::Replace: return "edit-find-replace";
    case Glyph::Help: return "help-contents";
    case Glyph::About: return "help-about";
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

// The blue disk of Save, filling the grid.
void DrawDisk(QPainter& p) {
  p.setPen(QPen(QColor(20, 40, 110), 1));
  p.setBrush(QColor(50, 90, 190));
  p.drawRect(QRectF(1.5, 1.5, 13, 13));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4, 1.5, 8, 5));
  p.setBrush(QColor(200, 200, 210));
  p.drawRect(QRectF(4.5, 9.5, 7, 5));
}

// A yellow pencil lying from the lower left up to the upper right, its tip
// at `tip`, `length` units long.
void DrawPencil(QPainter& p, QPointF tip, qreal length) {
  p.save();
  p.translate(tip);
  p.rotate(-45);
  p.setPen(QPen(QColor(60, 50, 20), 0.8));
  p.setBrush(QColor(245, 200, 60));
  p.drawRect(QRectF(2.5, -1.5, length - 2.5, 3));
  p.setBrush(QColor(235, 200, 160));
  p.drawPolygon(QPolygonF({{0, 0}, {2.5, -1.5}, {2.5, 1.5}}));
  p.restore();
}

// A magnifying glass, its lens at `centre` with radius `r`.
void DrawMagnifier(QPainter& p, QPointF centre, qreal r) {
  const qreal d = r * 0.7071;
  p.setPen(QPen(QColor(110, 70, 30), r * 0.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(centre + QPointF(d, d), centre + QPointF(r * 2.1, r * 2.1));
  p.setPen(QPen(QColor(50, 50, 60), r * 0.3));
  p.setBrush(QColor(190, 225, 250));
  p.drawEllipse(centre, r, r);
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
    case Glyph::Save:  // a blue disk with its label and shutter
      DrawDisk(p);
      break;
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
    case Glyph::SaveAs:  // the disk of Save, a pencil over it
      p.save();
      p.scale(0.8, 0.8);
      DrawDisk(p);
      p.restore();
      DrawPencil(p, QPointF(7.5, 15), 10);
      break;
    case Glyph::Print: {  // a printer, a sheet going in and one coming out
      p.setPen(QPen(dark, 1));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 1.5, 7, 6));
      p.setBrush(QColor(150, 150, 160));
      p.drawRoundedRect(QRectF(0.5, 6.5, 15, 6), 1.5, 1.5);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3.5, 10.5, 9, 5));
      p.setPen(QPen(QColor(60, 110, 200), 1));
      p.drawLine(QPointF(5, 12.5), QPointF(11, 12.5));
      p.drawLine(QPointF(5, 14), QPointF(10, 14));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(60, 200, 70));
      p.drawEllipse(QPointF(13, 8.5), 0.9, 0.9);
      break;
    }
    case Glyph::PrintSetup: {  // a page, its margins dashed, a ruler below
      p.setPen(QPen(QColor(70, 70, 70), 1));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(2.5, 0.5, 11, 12));
      p.setPen(QPen(QColor(200, 60, 40), 1, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(4.5, 2.5, 7, 8));
      p.setPen(QPen(dark, 1));
      p.setBrush(QColor(240, 210, 120));
      p.drawRect(QRectF(0.5, 12.5, 15, 3));
      for (qreal x = 3; x < 15; x += 3) p.drawLine(QPointF(x, 12.5), QPointF(x, 14));
      break;
    }
    case Glyph::Exit: {  // an open door, a green arrow leaving through it
      p.setPen(QPen(dark, 1));
      p.setBrush(QColor(60, 40, 30));
      p.drawRect(QRectF(1.5, 1.5, 8, 13));
      p.setBrush(QColor(170, 110, 60));
      p.drawPolygon(QPolygonF({{1.5, 1.5}, {6.5, 3}, {6.5, 15.5}, {1.5, 14.5}}));
      p.setPen(QPen(QColor(20, 100, 30), 1));
      p.setBrush(QColor(60, 170, 70));
      p.drawPolygon(QPolygonF({{8, 6.5}, {11.5, 6.5}, {11.5, 4}, {15.5, 8}, {11.5, 12}, {11.5, 9.5}, {8, 9.5}}));
      break;
    }
    case Glyph::Undo: {  // a blue arrow turning back to the left
      QPainterPath curve;
      curve.moveTo(5, 5.5);
      curve.lineTo(9, 5.5);
      curve.cubicTo(QPointF(15, 5.5), QPointF(15, 13.5), QPointF(9, 13.5));
      curve.lineTo(6, 13.5);
      p.setPen(QPen(QColor(40, 90, 200), 2.2, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      p.drawPath(curve);
      p.setPen(QPen(QColor(40, 90, 200), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(QColor(40, 90, 200));
      p.drawPolygon(QPolygonF({{0.5, 5.5}, {6, 1}, {6, 10}}));
      break;
    }
    case Glyph::Find:  // a magnifying glass
      DrawMagnifier(p, QPointF(6.5, 6.5), 4.5);
      break;
    case Glyph::Replace:  // the magnifying glass of Find, a pencil beside it
      DrawMagnifier(p, QPointF(4.5, 4.5), 3);
      DrawPencil(p, QPointF(9, 15.5), 9);
      break;
    case Glyph::Help:
    case Glyph::About: {  // a question mark or an "i", white in a blue disc
      const bool help = glyph == Glyph::Help;
      p.setPen(QPen(help ? QColor(20, 60, 150) : QColor(20, 110, 120), 1));
      p.setBrush(help ? QColor(50, 100, 210) : QColor(40, 160, 170));
      p.drawEllipse(QPointF(8, 8), 7.2, 7.2);
      p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      if (help) {
        QPainterPath mark;
        mark.moveTo(5.5, 6.2);
        mark.arcTo(QRectF(5.5, 3.7, 5, 5), 180, -270);
        mark.lineTo(8, 9.6);
        p.drawPath(mark);
        p.drawPoint(QPointF(8, 12.4));
      } else {
        p.drawPoint(QPointF(8, 4.6));
        p.drawLine(QPointF(8, 7.5), QPointF(8, 12));
      }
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
