// LumbPars: the conversion engine. ConvertHeader turns a C header NAME.h into
// the Pascal import unit NAME.PAS beside it, through working files:
//
//   pass 1       NAME.h   -> NAME.$$$            (directives, comments, code re-flow;
//                                                protected stretches straight into NAME.~PA)
//   pass 2       NAME.$$$ -> NAME.~PA, NAME.~$$  (comments, constants, prototypes, typedefs)
//   imports      NAME.~$$ -> NAME.~PA            (implicit or explicit style)
//   post-pass    NAME.~PA -> NAME.PAS            (section grouping)
//
// The passes are member functions sharing the engine state (LumbVars) and the
// per-conversion values below; one engine runs one conversion at a time. All
// of it is private but for the steps of a conversion and the handles of the
// working files, through which tests run one pass at a time.
// Each pass has a file of its own: LumbPars.cpp (the entry, the opening text
// and the file handovers), LumbPass1.cpp, LumbPass2.cpp, LumbTypedefs.cpp,
// LumbImports.cpp and LumbSections.cpp (the post-pass).
// Window-side questions (may an existing unit be replaced?) and the clock
// reach the engine through callbacks, so tests can answer for the user.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "LumbUtil.h"
#include "LumbVars.h"

namespace lumbrik {

enum class OverwriteAnswer { Yes, No, Cancel };

// Results of ConvertHeader.
inline constexpr std::uint16_t ResultConverted = 0;
inline constexpr std::uint16_t ResultNoHeader = 1;  // the header could not be opened
inline constexpr std::uint16_t ResultUnitKept = 2;  // an existing unit was not to be replaced

// The date and time as the user's system writes them (short date, long time).
struct ClockReading {
  std::string ShortDate;
  std::string LongTime;
};

inline constexpr std::string_view OverwriteQuestion = "Do you wish to overwrite the existing PAS file?";
inline constexpr std::string_view OverwriteCaption = "Overwrite PAS file?";
inline constexpr std::string_view StopMarker = "__ORVEN_LUMBRIK_STOP";
inline constexpr std::string_view StartMarker = "__ORVEN_LUMBRIK_START";

// The unit that ConvertHeader(FileName, ...) writes: PATH + NAME + ".pas"
// found without regard to case, else PATH + NAME + ".PAS".
std::string UnitFileFor(std::string_view FileName);

// The local date and time in the C library's locale formats.
ClockReading SystemClock();

class LumbEngine : private LumbVars {
 public:
  // Asked (with the question text and caption) when the unit exists already;
  // without a callback an existing unit is never replaced.
  std::function<OverwriteAnswer(std::string_view text, std::string_view caption)> AskOverwrite;
  // Read once per conversion for the opening text; SystemClock when unset.
  std::function<ClockReading()> Clock;

  // Converts the header named by FileName (its folder and base name; the
  // extension is replaced by ".h"). Returns ResultConverted, ResultNoHeader
  // or ResultUnitKept. Any other failure throws LumbIOError naming the file;
  // the working files are then removed and an existing unit is left as it was.
  std::uint16_t ConvertHeader(std::string_view FileName, bool Explicit);

  // --- the steps of ConvertHeader in its order, public so that a test can
  // run one pass on working-file text it gives instead of on what the passes
  // before would make of a header ---

  // Result 0, the comment and marker state reset.
  void StartConversion(std::string_view FileName, bool Explicit);
  // Derives PATH and NAME, opens the header, asks about an existing unit and
  // creates NAME.~PA. False when the conversion stops (result 1 or 2).
  bool OpenConversionFiles();
  // The unit's opening text; creates NAME.~$$ and NAME.$$$.
  void WriteUnitHeader();
  // Pass 1: NAME.h into NAME.$$$.
  void PreprocessLine();
  // Pass 2: NAME.$$$ into NAME.~PA, routine names into NAME.~$$.
  void DeclarationPass();
  // The import section from NAME.~$$, in one style or the other.
  void WriteImplicitImports();
  void WriteExplicitImports();
  // Post-pass: NAME.~PA into the unit, which then takes its place.
  void SectionPass();
  // Closes every handle and removes the working files this conversion created.
  void AbandonConversion() noexcept;

  // The unit the conversion writes; while the overwrite question is asked,
  // the existing unit it would replace.
  const std::string& UnitFile() const { return UnitFileName; }
  // The header the last conversion read (full name), and its lines (numbered
  // from 1) that were longer than 255 bytes and so converted only in
  // part.
  const std::string& HeaderRead() const { return HeaderName; }
  const std::vector<std::int32_t>& CutLines() const { return cutLines_; }

  // The handles through which the steps hand over: a test writes into one
  // the text the next step is to read, and closes one to read its file.
  using LumbVars::HeaderFile;
  using LumbVars::Input;
  using LumbVars::NamesFile;
  using LumbVars::Output;
  using LumbVars::TempFile;

 private:
  // --- values that start with the program and are reset only where noted ---
  bool AtLineStart = true;      // nothing but blanks yet on the current code line (re-flow)
  bool InBrackets = false;      // between "[" and "]" while code is re-flowed
  bool InComment = false;       // inside a "/*" comment spanning lines; reset per conversion
  bool UseCdecl = false;        // the prototype being written gets " cdecl "
  std::uint16_t EnumCount = 0;  // last anonymous enum number; counts on over all conversions
  std::int32_t BraceDepth = 0;  // brace nesting inside a record's fields
  bool Active = true;           // false inside a protected stretch; reset per conversion

  // --- values of one conversion ---
  std::uint16_t ResultCode = 0;
  bool IsExplicit = false;   // the explicit import style was asked for
  std::int32_t LineNo = 0;   // post-pass: lines of NAME.~PA consumed so far
  std::string SourceName;    // the file name ConvertHeader was given
  std::string HeaderName;    // the header read: the chosen file when it is NAME.h in any case, else NAME.h found
                             // case-insensitively
  std::string UnitFileName;  // where the unit goes: NAME.PAS or the existing unit's own name
  std::vector<std::string> createdFiles_;  // working files to remove if a conversion fails
  std::int32_t headerLineNo_ = 0;          // pass 1: header lines read so far
  std::vector<std::int32_t> cutLines_;     // header lines cut at 255 bytes

  // Creates (or empties) a working file on f and remembers it for clean-up.
  void CreateWorkingFile(TextFile& f, const std::string& name);
  // Erases a working file and forgets it.
  void EraseWorkingFile(const std::string& name);

  // Pass 1.
  void ReadSourceLine();
  bool HasDirective();
  void ConvertDirective();
  void WriteDefineConst();
  void ConvertCodeLine();
  void ScanComments();
  void WriteCodeLine();
  // Writes mark + CurLine to TempFile, closed by " }" ending in column 78.
  void WriteMarkedComment(std::string_view mark);

  // Pass 2: declarations and prototypes.
  void StartDeclarationPass();
  void ReadTempLine();
  bool IsCommentLine();
  void WriteCommentLine();
  void RepairConstLine();
  void ConvertDeclaration();
  bool IsNotTypedef();
  bool IsPrototype();
  void ConvertPrototype();
  // Fills ParamList and answers the number of its slots in use.
  int SplitPrototype();
  void WriteParameters(int slotCount);
  bool HeadIsProcedure();
  void WriteProcVarHead();
  void WriteRoutineHead();
  void WriteRoutineName(std::string_view defaultType);
  void WriteResultAndConvention();

  // Pass 2: typedefs.
  bool IsStructOrUnion();
  bool IsEnum();
  void ConvertStruct();
  void ConvertEnum();
  void ConvertSimpleTypedef();
  void ConvertStructTypedef();
  bool HasNoBrace();
  bool IsSimpleAlias();
  void WriteRecordHeader();
  void WriteRecordHead();
  bool StartsWithBrace();
  void ConvertRecordFields();
  void WriteRecordField();
  void WriteTypedefNames();
  void WriteStructAliases();
  void WriteNameList(const ShortStr& target, std::string_view indent);
  bool anonymousRecord_ = false;  // the record being written has no tag
  int variantNo_ = 0;             // number of the next variant of a union

  // Import section.
  void WriteLoaderHead();

  // Post-pass.
  void StartSectionPass();
  void GroupSections();
  bool GroupLine();
  void ReadAheadForName();
  void FinishConversion();
  // The anonymous type whose read-ahead found no name keeps its placeholder.
  bool keepPlaceholder_ = false;
  std::int64_t resumeAt_ = 0;  // where reading goes on after a read-ahead
};

}  // namespace lumbrik
