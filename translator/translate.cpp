#include "translate.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "KsExcept.h"
#include "KsLexU.h"
#include "KsYaccU.h"
#include "filebytes.h"
#include "textlines.h"

std::string ProgramDir;
std::unique_ptr<KsLexTable> LexTable;
std::unique_ptr<KsYaccTable> YaccTable;
std::unique_ptr<KsLexStringConsumer> CurrentConsumer;
std::unique_ptr<KsLex> CurrentLexer;
std::unique_ptr<CYaccClass> CurrentParser;

namespace {

// The C token set's expression list for the inside of a block comment.
constexpr int32_t BlockCommentList = 1;

// Frees the translation's objects in the order consumer, scanner, parser,
// however the translation ends.
struct TranslationObjects {
  ~TranslationObjects() {
    CurrentConsumer.reset();
    CurrentLexer.reset();
    CurrentParser.reset();
  }
};

// A point of the prepared text: its line (from 1, only LF starts one) and
// the 0-based byte index within that line.
struct TextPoint {
  int32_t line = 1;
  std::size_t index = 0;
};

// The consumer's start position as a point: offsets count from 0 on line 1
// and from 1 on every later line.
TextPoint PointOf(const KsLexConsumer& consumer) {
  const int32_t line = consumer.StartLine;
  const int32_t offset = consumer.StartOffset - (line == 1 ? 0 : 1);
  return {line, static_cast<std::size_t>(std::max(offset, 0))};
}

// The point of byte `at` of `text`.
TextPoint PointAt(std::string_view text, std::size_t at) {
  TextPoint p;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < at; ++i)
    if (text[i] == '\n') {
      ++p.line;
      lineStart = i + 1;
    }
  p.index = at - lineStart;
  return p;
}

// Line `line` (from 1) of `text`, without its line break; none past the
// last. CR LF, LF and a lone CR each end a line, as they do in the pane.
std::optional<std::string_view> LineOf(std::string_view text, int32_t line) {
  std::size_t start = 0;
  for (int32_t l = 1; l < line; ++l) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return std::nullopt;
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return text.substr(start, std::min(text.find_first_of("\r\n", start), text.size()) - start);
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The pane's 1-based (line, column) of a point of the prepared text. The
// prepared text is the pane's text without a leading byte-order mark, with
// user type names replaced, every line break made one LF and, for a piece of
// code, the wrapper's head ahead of line 1; the pane's line counts only what
// the user sees there. A point inside a character (the scanner stops at the
// byte it cannot take, which may begin one) goes after the whole character,
// so that the caret never splits one.
std::pair<int32_t, int32_t> PanePosition(TextPoint p, std::string_view original, std::string_view substituted,
                                         bool piece, std::size_t byteOrderMark) {
  std::size_t index = p.index;
  if (p.line == 1 && piece) {
    const std::size_t head = std::strlen(PieceOfCodeHead);
    index = index > head ? index - head : 0;
  }
  const std::optional<std::string_view> before = LineOf(original, p.line);
  const std::optional<std::string_view> after = LineOf(substituted, p.line);
  if (before && after) {
    index = UnsubstitutedOffset(*before, *after, index);
    while (index > 0 && index < before->size() && IsContinuationByte((*before)[index])) ++index;
  }
  if (p.line == 1) index += byteOrderMark;
  return {p.line, static_cast<int32_t>(index) + 1};
}

// Where a text that scanned to its end must still stop with an error: a NUL
// byte, up to which the scanner's zero-terminated copy reaches, or a block
// comment left open. Gives the point just after the NUL or the comment's
// "/*", or none.
std::optional<TextPoint> ErrorAtTheEnd(const std::string& prepared) {
  if (const std::size_t nul = prepared.find('\0'); nul != std::string::npos) return PointAt(prepared, nul + 1);
  if (LexTable->ListCount() <= BlockCommentList) return std::nullopt;
  const KsLexExpressionList* comment = LexTable->ExpressionList(BlockCommentList);
  if (CurrentLexer->CurrentList() != comment) return std::nullopt;
  // Scan once more, noting where each block comment begins: the first point
  // read while the comment's list is in force lies just after its "/*".
  struct Watch : KsLexStringConsumer {
    using KsLexStringConsumer::KsLexStringConsumer;
    bool NextChar() override {
      const bool inside = lexer->CurrentList() == comment;
      if (inside && !wasInside) start = {StartLine, StartOffset};
      wasInside = inside;
      return ReadChar();
    }
    const KsLex* lexer = nullptr;
    const KsLexExpressionList* comment = nullptr;
    bool wasInside = false;
    std::pair<int32_t, int32_t> start{1, 0};
  } watch(prepared.c_str());
  KsLex lexer(&watch, LexTable.get());
  watch.lexer = &lexer;
  watch.comment = comment;
  while (lexer.NextLexeme()) {
  }
  const int32_t line = watch.start.first;
  const int32_t offset = watch.start.second - (line == 1 ? 0 : 1);
  return TextPoint{line, static_cast<std::size_t>(std::max(offset, 0))};
}

}  // namespace

std::string PrepareSource(const std::string& text, bool pieceOfCode) {
  std::string prepared;
  prepared.reserve(text.size() + 16);
  if (pieceOfCode) prepared = PieceOfCodeHead;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r')
      prepared += text[i];
    else if (i + 1 == text.size() || text[i + 1] != '\n')
      prepared += '\n';
  }
  if (pieceOfCode) prepared += '}';
  return prepared;
}

std::string TrimPieceOfCode(const std::string& pascal) {
  // The lines of a string list: CR LF, LF or CR end a line.
  std::vector<std::string> lines = SplitLineTexts(pascal);
  if (!lines.empty()) lines.pop_back();
  for (int i = 0; i < 2 && !lines.empty(); ++i) lines.erase(lines.begin());
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

void TranslateProc(TranslateView& view) {
  // A pane holds a file's byte-order mark aside. One that still stands at
  // the very start of the text (pasted there, say) is what a file would
  // read as its mark, so it is no part of the C text either; the caret
  // counts it where the pane shows it.
  std::string original = view.CText();
  const std::size_t byteOrderMark = original.starts_with(Utf8ByteOrderMark) ? Utf8ByteOrderMark.size() : 0;
  original.erase(0, byteOrderMark);
  std::string text = original;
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

    // The pane shows what this Translate produces and nothing older.
    PascalText.clear();
    std::optional<TextPoint> error;
    try {
      const bool stopped = CurrentParser->Parse();
      error = ErrorAtTheEnd(prepared);
      if (!error && !stopped) view.SetStatus(StatusSuccess);
    } catch (const KsException&) {
      // The caret goes where the next lexeme would start, just after the
      // offending one; a parse that failed at the end of the text may owe
      // that to a NUL or an open comment.
      if (CurrentParser->EndOfInput()) error = ErrorAtTheEnd(prepared);
      if (!error) error = PointOf(*CurrentLexer->Consumer());
    } catch (...) {
      view.CloseProgress();
      throw;
    }
    if (error) view.SetStatus(StatusError);
    view.CloseProgress();
    if (error) {
      const auto [line, column] = PanePosition(*error, original, text, piece, byteOrderMark);
      view.MarkError(line, column);
    }
  }

  // Read again: the menu stays usable during the parse.
  view.SetPascalText(view.PieceOfCode() ? TrimPieceOfCode(PascalText) : PascalText);
}
