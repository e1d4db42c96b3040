#include "translate.h"

#include <cstring>

#include "KsExcept.h"
#include "KsLexU.h"
#include "KsYaccU.h"

std::string ProgramDir;
std::unique_ptr<KsLexTable> LexTable;
std::unique_ptr<KsYaccTable> YaccTable;
std::unique_ptr<KsLexStringConsumer> CurrentConsumer;
std::unique_ptr<KsLex> CurrentLexer;
std::unique_ptr<CYaccClass> CurrentParser;

namespace {

// Splits a text into the lines of a string list: CR LF, LF or CR end a line,
// and a final line break does not start an empty line.
std::vector<std::string> StringListLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text, start, i - start);
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text, start, std::string::npos);
  return lines;
}

// Frees the translation's objects in the order consumer, scanner, parser,
// however the translation ends.
struct TranslationObjects {
  ~TranslationObjects() {
    CurrentConsumer.reset();
    CurrentLexer.reset();
    CurrentParser.reset();
  }
};

}  // namespace

std::string PrepareSource(const std::string& text, bool pieceOfCode) {
  std::string prepared;
  prepared.reserve(text.size() + 16);
  if (pieceOfCode) prepared = PieceOfCodeHead;
  for (char c : text)
    if (c != '\r') prepared += c;
  if (pieceOfCode) prepared += '}';
  return prepared;
}

std::string TrimPieceOfCode(const std::string& pascal) {
  std::vector<std::string> lines = StringListLines(pascal);
  if (!lines.empty()) lines.pop_back();
  for (int i = 0; i < 2 && !lines.empty(); ++i) lines.erase(lines.begin());
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

void TranslateProc(TranslateView& view) {
  std::string text = view.CText();
  SubstituteUserTypes(text, view.UserTypeRows());
  const bool piece = view.PieceOfCode();
  const std::string prepared = PrepareSource(text, piece);

  TranslationObjects objects;
  {
    // The consumer copies the zero-terminated buffer, which is released after
    // the parse.
    std::unique_ptr<char[]> buffer(new char[prepared.size() + 1]);
    std::memcpy(buffer.get(), prepared.c_str(), prepared.size() + 1);
    CurrentConsumer = std::make_unique<KsLexStringConsumer>(buffer.get());

    if (!LexTable) LexTable = std::make_unique<KsLexTable>((ProgramDir + "c.dfa").c_str());
    CurrentLexer = std::make_unique<KsLex>(CurrentConsumer.get(), LexTable.get());
    if (!YaccTable) YaccTable = std::make_unique<KsYaccTable>((ProgramDir + "c.llr").c_str());
    CurrentParser = std::make_unique<CYaccClass>(CurrentLexer.get(), YaccTable.get(), &view);

    view.ResetCLineColours();
    view.SetStatus(StatusTranslating);
    view.ProcessMessages();
    view.ShowProgress();

    try {
      if (!CurrentParser->Parse()) view.SetStatus(StatusSuccess);
      view.CloseProgress();
    } catch (const KsException&) {
      view.SetStatus(StatusError);
      view.CloseProgress();
      // The caret goes where the next lexeme would start, just after the
      // offending one. The consumer counts offsets from 1 on every line but
      // the first, where it counts from 0; the caret wants a 1-based column
      // in the pane's own text, which on line 1 of a piece of code starts
      // after the wrapper's head.
      const KsLexConsumer* consumer = CurrentLexer->Consumer();
      int column = consumer->StartOffset;
      if (consumer->StartLine == 1) {
        column += 1;
        if (piece) column -= static_cast<int>(std::strlen(PieceOfCodeHead));
      }
      view.MarkError(consumer->StartLine, column);
    } catch (...) {
      view.CloseProgress();
      throw;
    }
  }

  // Read again: the menu stays usable during the parse.
  view.SetPascalText(view.PieceOfCode() ? TrimPieceOfCode(PascalText) : PascalText);
}
