// The road of one Translate: the C pane's text through the user type
// substitution, the scanner and the parser into the Pascal pane. Written
// against TranslateView so that it runs without a display.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CReduce.h"
#include "preprocess.h"

class KsLexTable;
class KsYaccTable;
class KsLexStringConsumer;
class KsLex;

// What Translate needs from the main window and its Progress window.
class TranslateView : public ReduceProgress {
 public:
  // The C pane's whole text, every line ended by CR LF.
  virtual std::string CText() = 0;
  // The grid of the User types window.
  virtual std::vector<UserTypeRow> UserTypeRows() = 0;
  // The check mark of Options > C settings > "Piece of code".
  virtual bool PieceOfCode() = 0;
  // Gives every C line the pane's default background.
  virtual void ResetCLineColours() = 0;
  virtual void SetStatus(const std::string& text) = 0;
  // Shows the Progress window with its close action set to none.
  virtual void ShowProgress() = 0;
  // Sets the Progress window's close action to hide and closes it.
  virtual void CloseProgress() = 0;
  // Replaces the Pascal pane's text.
  virtual void SetPascalText(const std::string& text) = 0;
  // Marks a failed parse: caret at the 1-based column and line, that line
  // red, focus to the C pane.
  virtual void MarkError(int line, int column) = 0;
};

// Module state of the main window: the program's folder (with its trailing
// separator) and the tables, built by the first Translate that reaches them
// and kept until the program ends.
extern std::string ProgramDir;
extern std::unique_ptr<KsLexTable> LexTable;
extern std::unique_ptr<KsYaccTable> YaccTable;

// The objects of the running translation; empty between translations.
extern std::unique_ptr<KsLexStringConsumer> CurrentConsumer;
extern std::unique_ptr<KsLex> CurrentLexer;
extern std::unique_ptr<CYaccClass> CurrentParser;

inline constexpr const char* StatusTranslating = "translating...";
inline constexpr const char* StatusSuccess = "Sucess !!!";
inline constexpr const char* StatusError = "Error !!!";
inline constexpr const char* PieceOfCodeHead = "void test() {";

// Makes every line break one LF (CR LF, LF and a lone CR each end a line)
// and, for a piece of code, wraps the text as the body of "void test()";
// the first C line shares line 1 with the wrapper's head.
std::string PrepareSource(const std::string& text, bool pieceOfCode);

// The Pascal text as the pane shows it after a piece of code: the last line
// and the first two dropped (each line a line of a string list: a final line
// break ends the last line).
std::string TrimPieceOfCode(const std::string& pascal);

// One Translate. A byte-order mark ahead of the C text is left out. A
// KsException from the parse marks the error and the road goes on, and so
// does a text that scanned to its end but holds a NUL byte (where the
// scanner's zero-terminated copy ends) or ends inside a block comment; the
// mark stands where the user sees it in the C pane, user type names
// included, never inside a character. The Pascal pane gets what this parse
// completed. Any other exception from the parse closes the Progress window
// and frees the translation's objects, then leaves. Exceptions while the
// tables, scanner or parser are built leave before anything is shown.
void TranslateProc(TranslateView& view);
