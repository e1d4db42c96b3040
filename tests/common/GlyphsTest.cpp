// Tool button glyphs: one distinct drawn glyph a command, the theme's icon
// where the theme has it, and a greyed image for the disabled mode.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qt_env.h"

#include <fstream>
#include <string>
#include <vector>

#include "glyphs.h"

namespace {

std::vector<Glyph> AllGlyphs() {
  std::vector<Glyph> all;
  for (int i = 0; i <= static_cast<int>(Glyph::About); ++i) all.push_back(static_cast<Glyph>(i));
  return all;
}

std::string Name(Glyph glyph) { return "glyph " + std::to_string(static_cast<int>(glyph)); }

QImage Argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }
QImage IconImage(const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal) {
  return Argb(icon.pixmap(size, size, mode).toImage());
}

int OpaquePixels(const QImage& image) {
  const QImage argb = Argb(image);
  int n = 0;
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) n += qAlpha(argb.pixel(x, y)) > 0;
  return n;
}

// Every pixel grey, none more opaque than in the colour image, some fainter;
// the shape (the pixels that show at all) unchanged.
void ExpectGreyedFrom(const QImage& colour, const QImage& greyed) {
  const QImage c = Argb(colour), g = Argb(greyed);
  ASSERT_EQ(c.size(), g.size());
  bool fainter = false;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const QRgb a = c.pixel(x, y), b = g.pixel(x, y);
      ASSERT_TRUE(qRed(b) == qGreen(b) && qGreen(b) == qBlue(b)) << x << "," << y;
      ASSERT_LE(qAlpha(b), qAlpha(a)) << x << "," << y;
      ASSERT_EQ(qAlpha(a) > 2, qAlpha(b) > 0) << x << "," << y;
      fainter |= qAlpha(b) < qAlpha(a);
    }
  EXPECT_TRUE(fainter);
}

// A theme of our own in a scratch folder, holding only `icons` (16-pixel
// images of one colour each), made the current theme for the test's life.
class ScratchTheme {
 public:
  explicit ScratchTheme(const std::vector<std::pair<QString, QColor>>& icons)
      : paths_(QIcon::themeSearchPaths()), name_(QIcon::themeName()), fallback_(QIcon::fallbackSearchPaths()) {
    QDir root(dir_.path());
    root.mkpath("ksscratch/16x16/actions");
    std::ofstream(root.filePath("ksscratch/index.theme").toStdString())
        << "[Icon Theme]\nName=ksscratch\nDirectories=16x16/actions\n\n"
           "[16x16/actions]\nSize=16\nType=Fixed\n";
    for (const auto& [name, colour] : icons) {
      QImage image(16, 16, QImage::Format_ARGB32);
      image.fill(colour);
      image.save(root.filePath("ksscratch/16x16/actions/" + name + ".png"));
    }
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeSearchPaths({dir_.path()});
    QIcon::setThemeName("ksscratch");
  }
  ~ScratchTheme() {
    QIcon::setThemeSearchPaths(paths_);
    QIcon::setFallbackSearchPaths(fallback_);
    QIcon::setThemeName(name_);
  }

 private:
  QTemporaryDir dir_;
  QStringList paths_;
  QString name_;
  QStringList fallback_;
};

class Glyphs : public ::testing::Test {};

TEST_F(Glyphs, EveryGlyphDrawsItsOwnImage) {
  const std::vector<Glyph> all = AllGlyphs();
  for (int size : {16, 32}) {
    std::vector<QImage> drawn;
    for (Glyph g : all) {
      SCOPED_TRACE(Name(g) + " at " + std::to_string(size));
      const QImage image = DrawGlyph(g, size);
      ASSERT_EQ(image.size(), QSize(size, size));
      // Something a person can make out (the minus is the slightest).
      EXPECT_GT(OpaquePixels(image), size * size / 10);
      for (std::size_t k = 0; k < drawn.size(); ++k) EXPECT_NE(Argb(image), drawn[k]) << "same as " << Name(all[k]);
      drawn.push_back(Argb(image));
    }
  }
}

TEST_F(Glyphs, ThemeNamesAreTheStandardOnes) {
  const std::pair<Glyph, const char*> names[] = {
      {Glyph::Open, "document-open"},
      {Glyph::Save, "document-save"},
      {Glyph::SaveAs, "document-save-as"},
      {Glyph::Print, "document-print"},
      {Glyph::PrintSetup, "document-page-setup"},
      {Glyph::Exit, "application-exit"},
      {Glyph::Undo, "edit-undo"},
      {Glyph::Cut, "edit-cut"},
      {Glyph::Copy, "edit-copy"},
      {Glyph::Paste, "edit-paste"},
      {Glyph::Find, "edit-find"},
      {Glyph::Replace, "edit-find-replace"},
      {Glyph::Help, "help-contents"},
      {Glyph::About, "help-about"},
      {Glyph::Comment, ""},
  };
  for (const auto& [glyph, name] : names) EXPECT_STREQ(GlyphThemeName(glyph), name) << Name(glyph);
}

// With no theme at all every command still has its icon: the drawn glyph,
// greyed for the disabled mode.
TEST_F(Glyphs, WithoutAThemeTheIconIsTheDrawnGlyphGreyedWhenDisabled) {
  ScratchTheme none({});
  for (Glyph g : AllGlyphs()) {
    SCOPED_TRACE(Name(g));
    const QIcon icon = CommandIcon(g);
    for (int size : {16, 24, 32}) {
      const QImage normal = IconImage(icon, size);
      EXPECT_EQ(normal, Argb(DrawGlyph(g, size))) << size;
      ExpectGreyedFrom(normal, IconImage(icon, size, QIcon::Disabled));
    }
  }
}

// Where the theme has the command's icon, the theme's image is shown, and
// greyed just the same when disabled; the others keep their drawn glyphs.
TEST_F(Glyphs, TheThemesIconWhereTheThemeHasIt) {
  ScratchTheme theme({{"document-print", QColor(200, 30, 30)}, {"edit-undo", QColor(30, 30, 200)}});
  for (auto [glyph, colour] : {std::pair{Glyph::Print, QColor(200, 30, 30)}, {Glyph::Undo, QColor(30, 30, 200)}}) {
    SCOPED_TRACE(Name(glyph));
    const QIcon icon = CommandIcon(glyph);
    const QImage normal = IconImage(icon, 16);
    EXPECT_EQ(normal.pixel(8, 8), colour.rgba());
    ExpectGreyedFrom(normal, IconImage(icon, 16, QIcon::Disabled));
  }
  EXPECT_EQ(IconImage(CommandIcon(Glyph::Find), 16), Argb(DrawGlyph(Glyph::Find, 16)));
}

}  // namespace
