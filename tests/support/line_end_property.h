// The property both programs' panes hold under every command: line ends
// never join. Commands are drawn from the pane's own key map (the editor's
// command set, read from the pane) and sent as real key presses, with typed
// text, pastes and rectangles among them; after each, no line end the
// command left whole has joined a neighbour or been split, and one undo
// brings back the text from before it exactly.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

#include "TextPane.h"

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace line_ends {

// The pane's text as bytes.
inline std::string Text(QsciScintilla* pane) {
  const int n = pane->length();
  return n == 0 ? std::string() : pane->bytes(0, n).left(n).toStdString();
}

// How many line ends the text holds: a CR LF is one.
inline int LineEndCount(std::string_view text) {
  int n = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++n;
  return n;
}

// Lines of a few words ended by a lone CR, LF or CR LF, mixed, some empty,
// with an e-acute and a euro sign among them, and tabs for Shift+Tab.
inline std::string GeneratedText(std::mt19937& random) {
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  static constexpr std::string_view pieces[] = {"int", " ", "a", "XY", ";", "\t", "\xC3\xA9", "\xE2\x82\xAC"};
  static constexpr std::string_view ends[] = {"\r", "\n", "\r\n", "\r", "\n"};
  std::string text;
  for (std::size_t l = 2 + pick(7); l > 0; --l) {
    for (std::size_t n = pick(4); n > 0; --n) text += pieces[pick(std::size(pieces))];
    if (l > 1 || pick(2)) text += ends[pick(std::size(ends))];
  }
  return text;
}

// Puts the caret, and half the time the anchor of a selection, at random
// places between characters (never inside a CR LF or a character's bytes),
// so that the next command acts anywhere in the text and not only where
// the commands drawn before it happened to leave the caret.
inline void PlaceCaret(QsciScintilla* pane, std::mt19937& random) {
  const long length = pane->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  const auto place = [&] {
    const long p = static_cast<long>(random() % static_cast<unsigned long>(length + 1));
    if (p == length) return p;
    const long after = pane->SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, static_cast<unsigned long>(p));
    return pane->SendScintilla(QsciScintillaBase::SCI_POSITIONBEFORE, static_cast<unsigned long>(after));
  };
  const long caret = place();
  const long anchor = random() % 2 ? caret : place();
  pane->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
}

// Where each byte of a pane's text came from while a command runs: the line
// end it belongs to in the text before the command (its index), a byte of
// no line end (-1), or a byte the command put in (-2).
class Origins : public QObject {
 public:
  explicit Origins(QsciScintilla* pane) : pane_(pane) {
    connect(pane, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
              const auto at = static_cast<std::size_t>(position), n = static_cast<std::size_t>(length);
              if ((type & QsciScintillaBase::SC_MOD_INSERTTEXT) && at <= origin_.size())
                origin_.insert(origin_.begin() + static_cast<std::ptrdiff_t>(at), n, -2);
              if ((type & QsciScintillaBase::SC_MOD_DELETETEXT) && at + n <= origin_.size())
                origin_.erase(origin_.begin() + static_cast<std::ptrdiff_t>(at),
                              origin_.begin() + static_cast<std::ptrdiff_t>(at + n));
            });
  }
  // The text before a command: its line ends numbered.
  void Start(const std::string& text) {
    before_ = text;
    origin_.assign(text.size(), -1);
    int unit = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r' && text[i] != '\n') continue;
      origin_[i] = unit;
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') origin_[++i] = unit;
      ++unit;
    }
  }
  // Empty when every line end of the text before the command that is still
  // whole stands apart in `now`: a CR LF still one, not split by what went
  // in; a lone CR followed by no LF and an LF preceded by no CR, but for the
  // CR LF that keeps a joined pair apart (a CR put in just before a lone CR
  // that an LF follows). Otherwise what is wrong.
  std::string Check(const std::string& now) const {
    if (origin_.size() != now.size()) return "the origins lost track of the text";
    std::vector<int> bytesOf;
    for (int o : origin_)
      if (o >= 0) bytesOf.resize(std::max<std::size_t>(bytesOf.size(), static_cast<std::size_t>(o) + 1));
    std::vector<int> count(bytesOf.size(), 0);
    for (int o : origin_)
      if (o >= 0) ++count[static_cast<std::size_t>(o)];
    std::vector<int> size(bytesOf.size(), 0);
    for (std::size_t i = 0, u = 0; i < before_.size(); ++i) {
      if (before_[i] != '\r' && before_[i] != '\n') continue;
      const bool crlf = before_[i] == '\r' && i + 1 < before_.size() && before_[i + 1] == '\n';
      if (u < size.size()) size[u] = crlf ? 2 : 1;
      i += crlf;
      ++u;
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
      const int o = origin_[i];
      if (o < 0 || count[static_cast<std::size_t>(o)] != size[static_cast<std::size_t>(o)]) continue;
      const std::string where = " at " + std::to_string(i);
      if (size[static_cast<std::size_t>(o)] == 2) {
        if (i + 1 >= now.size() || origin_[i + 1] != o) return "a CR LF was split" + where;
        ++i;
        continue;
      }
      const bool keptApart = i > 0 && now[i - 1] == '\r' && origin_[i - 1] == -2;
      if (now[i] == '\r' && i + 1 < now.size() && now[i + 1] == '\n' && !keptApart)
        return "a lone CR joined the LF after it" + where;
      if (now[i] == '\n' && i > 0 && now[i - 1] == '\r' && !(i > 1 && now[i - 2] == '\r' && origin_[i - 2] == -2))
        return "an LF joined the CR before it" + where;
    }
    return std::string();
  }

 private:
  QsciScintilla* pane_;
  std::string before_;
  std::vector<int> origin_;
};

// The keys that put the caret at the start of line `line` (counted from 0),
// or at its end.
inline void CaretOnLine(QWidget* pane, int line, bool end = false) {
  QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
  for (int i = 0; i < line; ++i) QTest::keyClick(pane, Qt::Key_Down);
  if (end) QTest::keyClick(pane, Qt::Key_End);
}

// Lines 2 to 4 as a rectangle, made upwards from the end of line 4: Alt+Shift+
// Up twice, then Alt+Shift+Home.
inline void UpwardRectangle(QWidget* pane) {
  CaretOnLine(pane, 3, true);
  for (int i = 0; i < 2; ++i) QTest::keyClick(pane, Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier);
  QTest::keyClick(pane, Qt::Key_Home, Qt::AltModifier | Qt::ShiftModifier);
}

// What a drag of the selection's text to `to` within the pane does when it
// is dropped: the editor takes the text out and puts it in at the drop's
// place, in one undo step, inside the drop's event. (A drag within the pane
// cannot be started without a window system: the offscreen one ends every
// drag at once.)
inline void MoveSelectionAsADropDoes(TTextPane* pane, long to) {
  const TTextPane::Command drop(pane);
  const long start = pane->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
  const long end = pane->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
  const std::string text = pane->bytes(static_cast<int>(start), static_cast<int>(end)).left(end - start).toStdString();
  pane->SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
  pane->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(start), end - start);
  if (to > start) to -= end - start;
  pane->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(to), text.c_str());
  pane->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(to + (end - start)), to);
  pane->SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
}

// A command for the property: a key of the pane's key map (or its alternate
// key), a typed character, Return or a paste; named for the trace.
struct Command {
  std::string name;
  std::function<void(QWidget*)> press;
  bool undoes = false;  // Ctrl+Z, Ctrl+Y and the like: not undone after
};

inline std::vector<Command> KeyMapCommands(QsciScintilla* pane) {
  std::vector<Command> commands;
  for (QsciCommand* c : pane->standardCommands()->commands()) {
    for (int key : {c->key(), c->alternateKey()}) {
      if (key == 0) continue;
      const auto modifiers = Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask);
      const auto k = static_cast<Qt::Key>(key & ~Qt::KeyboardModifierMask);
      const QsciCommand::Command what = c->command();
      // Zooming and the caret's overtype mode change no text but every
      // later step's meaning; the window's own Ctrl+Z and Ctrl+Y are kept.
      if (what == QsciCommand::ZoomIn || what == QsciCommand::ZoomOut || what == QsciCommand::EditToggleOvertype)
        continue;
      const bool undoes = what == QsciCommand::Undo || what == QsciCommand::Redo;
      commands.push_back({QKeySequence(key).toString().toStdString() + " (" + c->description().toStdString() + ")",
                          [k, modifiers](QWidget* w) { QTest::keyClick(w, k, modifiers); }, undoes});
    }
  }
  for (const char* typed : {"x", "\xC3\xA9"})
    commands.push_back({std::string("type ") + typed, [typed](QWidget* w) {
                          const QString c = QString::fromUtf8(typed);
                          QTest::sendKeyEvent(QTest::Click, w, static_cast<Qt::Key>(c.toUpper().at(0).unicode()), c,
                                              Qt::NoModifier);
                        }});
  commands.push_back({"Return", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }});
  for (const char* clip : {"\n", "p\r", "\nq"})
    commands.push_back({"paste " + testing::PrintToString(std::string(clip)), [clip](QWidget* w) {
                          QApplication::clipboard()->setText(QString::fromLatin1(clip));
                          QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
                        }});
  return commands;
}

}  // namespace line_ends
