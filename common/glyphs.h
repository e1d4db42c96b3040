// Tool button glyphs: the desktop's icon theme where it has the command's
// standard icon, else a glyph drawn here, so every button shows one without
// a theme. Every icon carries its own greyed image for a disabled button.
#pragma once

#include <QIcon>
#include <QImage>

enum class Glyph {
  Open,
  Save,
  Cut,
  Copy,
  Paste,
  Comment,
  Erase,
  Translate,
  Indent,
  Add,
  Delete,
  SaveAs,
  Print,
  PrintSetup,
  Exit,
  Undo,
  Find,
  Replace,
  Help,
  About
};

// The freedesktop icon name of a command's glyph ("document-open", ...);
// empty where the standard names have none.
const char* GlyphThemeName(Glyph glyph);

// The glyph drawn by the program, `size` pixels square.
QImage DrawGlyph(Glyph glyph, int size);

// The image greyed for a disabled button: grey of the same lightness, faded.
QImage GreyedImage(const QImage& image);

// The theme's icon for the glyph, or the drawn one, with greyed images for
// the disabled mode at 16, 24 and 32 pixels.
QIcon CommandIcon(Glyph glyph);
