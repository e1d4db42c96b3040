// Translates C text through the whole road of one Translate (substitution,
// scanner, parser, reduce actions) with the program's own tables, and shows
// texts with their line ends and trailing blanks made visible, so that a
// failing comparison says where two texts differ.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CReduce.h"
#include "translate.h"

// What an instrumented run of the tests watches: every production reduced on
// the road and every Pascal text it gave. None outside such a run.
class RoadWatch {
 public:
  virtual ~RoadWatch() = default;
  virtual void Reduced(int32_t production) = 0;
  virtual void Translated(const std::string& pascal) = 0;
};
inline RoadWatch*& CurrentRoadWatch() {
  static RoadWatch* watch = nullptr;
  return watch;
}

struct RoadResult {
  std::string pascal;  // what the Pascal pane receives
  std::string status;  // the last status text
  bool error = false;  // MarkError was called
  int line = 0, column = 0;
};

class RoadView : public TranslateView {
 public:
  std::string cText;
  std::vector<UserTypeRow> rows;
  bool piece = false;
  RoadResult result;

  std::string CText() override { return cText; }
  int CLineCount() override { return 1; }
  void SetProgress(int) override {}
  // Runs at every reduction (and once before the parse), while the parser
  // knows which production it reduces.
  void ProcessMessages() override {
    RoadWatch* watch = CurrentRoadWatch();
    if (watch && CurrentParser && CurrentParser->ActionKind() == KsYaccAction::Reduce)
      watch->Reduced(CurrentParser->ProductionNumber());
  }
  std::vector<UserTypeRow> UserTypeRows() override { return rows; }
  bool PieceOfCode() override { return piece; }
  void ResetCLineColours() override {}
  void SetStatus(const std::string& text) override { result.status = text; }
  void ShowProgress() override {}
  void CloseProgress() override {}
  void SetPascalText(const std::string& text) override { result.pascal = text; }
  void MarkError(int line, int column) override {
    result.error = true;
    result.line = line;
    result.column = column;
  }
};

// One Translate of `c` as the C pane's text ("Piece of code" when `piece`).
inline RoadResult TranslateC(const std::string& c, bool piece = false, const std::vector<UserTypeRow>& userTypes = {}) {
  RoadView view;
  view.cText = c;
  view.piece = piece;
  view.rows = userTypes;
  PascalText.clear();
  TranslateProc(view);
  if (RoadWatch* watch = CurrentRoadWatch()) watch->Translated(view.result.pascal);
  return view.result;
}

// CR as "\r", LF as "\n" followed by a line break, a blank before a line end
// or at the end as "·".
inline std::string Visible(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    bool trailingBlank = false;
    if (c == ' ') {
      const std::size_t next = text.find_first_not_of(' ', i);
      trailingBlank = next == std::string_view::npos || text[next] == '\r' || text[next] == '\n';
    }
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n\n";
    else if (trailingBlank)
      out += "\xC2\xB7";
    else
      out += c;
  }
  return out;
}

// Compares two texts in their visible form.
#define EXPECT_PASCAL(expected, actual) EXPECT_EQ(Visible(expected), Visible(actual))
