// What both programs' panes share: which key presses type text, the line
// end a new line takes, and the question before a single-byte file is
// written as UTF-8.
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TextPane.h"
#include "qt_env.h"

namespace {

std::string Text(const TTextPane& pane) { return pane.text().toStdString(); }

// A pane on screen with the focus, holding `text`, the caret at its end.
struct ShownPane {
  explicit ShownPane(const std::string& text, const FileForm& form = FileForm{}) {
    pane.SetForm(form);
    pane.setText(QString::fromStdString(text));
    pane.resize(400, 200);
    pane.show();
    QApplication::setActiveWindow(&pane);
    pane.setFocus();
    pane.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    pane.setModified(false);
  }
  TTextPane pane;
};

TEST(TextPane, ChordsWithAltOrCtrlTypeNothing) {
  ShownPane shown("end.");
  TTextPane& pane = shown.pane;
  ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
  struct Chord {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } chords[] = {
      {Qt::Key_S, Qt::AltModifier},
      {Qt::Key_Z, Qt::AltModifier},
      {Qt::Key_N, Qt::AltModifier},
      {Qt::Key_Q, Qt::AltModifier | Qt::ShiftModifier},
      {Qt::Key_7, Qt::AltModifier},
      {Qt::Key_Q, Qt::ControlModifier},
      {Qt::Key_E, Qt::ControlModifier | Qt::AltModifier},
      {Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier},
  };
  for (const Chord& c : chords) {
    const QString letter = QChar(c.key).toLower();
    QTest::keyClick(&pane, c.key, c.modifiers);
    // A key event that carries its character, as a real keyboard sends it.
    QTest::sendKeyEvent(QTest::Click, &pane, c.key, (c.modifiers & Qt::ShiftModifier) ? letter.toUpper() : letter,
                        c.modifiers);
  }
  EXPECT_EQ(Text(pane), "end.");
  EXPECT_FALSE(pane.isModified());

  // AltGr is not Alt: the character it gives is typed. Plain keys type, and
  // the editor's commands still work with their chords.
  QTest::sendKeyEvent(QTest::Click, &pane, Qt::Key_E, QString::fromUtf8("\xE2\x82\xAC"), Qt::GroupSwitchModifier);
  QTest::keyClicks(&pane, "x");
  EXPECT_EQ(Text(pane),
            "end.\xE2\x82\xAC"
            "x");
  QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(&pane, "y");
  EXPECT_EQ(Text(pane), "y");
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text(pane),
            "end.\xE2\x82\xAC"
            "x");
}

TEST(TextPane, ANewLineBreakTakesTheFormsLineEnd) {
  for (LineEnd end : {LineEnd::CrLf, LineEnd::Lf, LineEnd::Cr}) {
    FileForm form;
    form.lineEnd = end;
    const std::string eol(LineEndBytes(end));
    ShownPane shown("a", form);
    TTextPane& pane = shown.pane;
    QTest::keyClick(&pane, Qt::Key_Return);
    QTest::keyClicks(&pane, "b");
    EXPECT_EQ(Text(pane), "a" + eol + "b");
    // Pasted text takes it too, whatever its own line ends.
    QApplication::clipboard()->setText("1\r\n2\n3\r4");
    pane.paste();
    EXPECT_EQ(Text(pane), "a" + eol + "b1" + eol + "2" + eol + "3" + eol + "4");
  }
}

// Return next to a lone CR before the caret or an LF after it would make
// one CR LF of the two and show no new line: it types CR LF there.
TEST(TextPane, ALineBreakThatWouldJoinANeighbourIsCrLf) {
  struct Case {
    LineEnd form;
    std::string text;
    int caret;
    std::string typed;
  } cases[] = {
      {LineEnd::Lf, "a\rb", 2, "a\r\r\nb"}, {LineEnd::Cr, "a\nb", 1, "a\r\n\nb"},
      {LineEnd::Lf, "a\nb", 2, "a\n\nb"},                                        // nothing to join
      {LineEnd::Cr, "a\rb", 1, "a\r\rb"},   {LineEnd::Lf, "a\r", 2, "a\r\r\n"},  // at the very end
  };
  for (const Case& c : cases) {
    FileForm form;
    form.lineEnd = c.form;
    ShownPane shown(c.text, form);
    TTextPane& pane = shown.pane;
    pane.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<long>(c.caret));
    const int lines = pane.lines();
    QTest::keyClick(&pane, Qt::Key_Return);
    EXPECT_EQ(Text(pane), c.typed) << c.text;
    EXPECT_EQ(pane.lines(), lines + 1) << c.text;
    // The next break there takes the form's own line end again.
    QTest::keyClicks(&pane, "x");
    QTest::keyClick(&pane, Qt::Key_Return);
    EXPECT_EQ(pane.lines(), lines + 2) << c.text;
  }
}

// Emptying a line that stands between a lone CR and an LF would make one CR
// LF of the two: the emptied line stays, ending in CR LF, and Ctrl+Z takes
// the deletion back whole.
TEST(TextPane, EmptyingALineBetweenACrAndAnLfKeepsTheLine) {
  for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete}) {
    FileForm form;
    form.lineEnd = LineEnd::Lf;
    ShownPane shown("a\rX\nb", form);
    TTextPane& pane = shown.pane;
    pane.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, key == Qt::Key_Backspace ? 3L : 2L);
    QTest::keyClick(&pane, key);
    EXPECT_EQ(Text(pane), "a\r\r\nb");
    EXPECT_EQ(pane.lines(), 3);
    QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(pane), "a\rX\nb");
  }
}

// A rectangle pasted where the text has too few lines for it makes the
// lines it needs, each with one line end of the form's: the editor puts a
// CR LF in as a CR and then an LF, which is a line end it makes, not a
// lone CR that an LF joins.
TEST(TextPane, ARectanglePastedPastTheLastLineMakesOneLineEndALine) {
  struct Case {
    LineEnd form;
    std::string text, pasted;
  } cases[] = {
      {LineEnd::CrLf, "ab\r\ncd\r\nef", "ab\r\ncd\r\nefab\r\n  cd\r\n  ef"},
      {LineEnd::Lf, "ab\ncd\nef", "ab\ncd\nefab\n  cd\n  ef"},
      {LineEnd::Cr, "ab\rcd\ref", "ab\rcd\refab\r  cd\r  ef"},
  };
  for (const Case& c : cases) {
    FileForm form;
    form.lineEnd = c.form;
    ShownPane shown(c.text, form);
    TTextPane& pane = shown.pane;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    // The editor lays rectangles out by the width of characters.
    pane.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The rectangle of the three lines' two characters.
    pane.SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONANCHOR, 0UL);
    pane.SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONCARET, static_cast<unsigned long>(c.text.size()));
    QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(pane), c.pasted) << c.text;
    EXPECT_EQ(pane.lines(), 5) << c.text;
    QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(pane), c.text);
  }
}

// Answers the next message box with `answer` and records its text.
void AnswerNextBox(QMessageBox::StandardButton answer, QString& asked) {
  QTimer::singleShot(0, [answer, &asked] {
    ASSERT_TRUE(WaitUntil([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }));
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    const RejectOnExit guard(box);
    asked = box->text();
    box->button(answer)->click();
  });
}

TEST(TextPane, ASingleByteFileIsWrittenAsUtf8OnlyOnTheUsersWord) {
  FileForm latin1;
  latin1.latin1 = true;
  latin1.lineEnd = LineEnd::Lf;
  // No question while the form holds the text.
  EXPECT_EQ(FormToSave(nullptr, "T", "caf\xC3\xA9\n", latin1, "/x/u.pas"), latin1);
  EXPECT_EQ(FormToSave(nullptr, "T", "\xE2\x82\xAC", FileForm{}, "/x/u.pas"), FileForm{});

  QString asked;
  AnswerNextBox(QMessageBox::No, asked);
  EXPECT_EQ(FormToSave(nullptr, "T", "a\nb \xE2\x82\xAC\n", latin1, "/x/u.pas"), std::nullopt);
  EXPECT_TRUE(asked.contains("Line 2")) << asked.toStdString();
  EXPECT_TRUE(asked.contains("u.pas")) << asked.toStdString();

  AnswerNextBox(QMessageBox::Yes, asked);
  const std::optional<FileForm> yes = FormToSave(nullptr, "T", "a\nb \xE2\x82\xAC\n", latin1, "/x/u.pas");
  ASSERT_TRUE(yes);
  EXPECT_FALSE(yes->latin1);
  EXPECT_EQ(yes->lineEnd, LineEnd::Lf);  // only the single-byte form changes
}

}  // namespace
