#include "LumbPars.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "LumbParsShared.h"
#include "filebytes.h"

namespace lumbrik {

using namespace detail;
namespace fs = std::filesystem;

namespace {

// The two banner lines name this converter and its edition.
constexpr std::string_view BannerEngine = "GUILumbrik C header to Pascal unit converter 1.0, 2026";
constexpr std::string_view BannerEdition = "Engine lumbrik_engine, Linux edition";

// "{    " + text + blanks + "}", 76 characters for a text of up to 70.
std::string BoxLine(std::string_view text) {
  std::string line = "{    ";
  line += text;
  if (line.size() < BoxWidth - 1) line.append(BoxWidth - 1 - line.size(), ' ');
  line += '}';
  return line;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The file folder + name if it exists as spelled; otherwise the file in
// folder whose name matches regardless of ASCII case (the first in byte order
// when several do); empty when there is none. Folders are not files here.
std::string FindFileAnyCase(const std::string& folder, const std::string& name) {
  std::error_code ec;
  const std::string exact = folder + name;
  if (fs::exists(exact, ec) && !fs::is_directory(exact, ec)) return exact;
  std::string best;
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (!SameIgnoringCase(entry, name) || it->is_directory(ec)) continue;
    if (best.empty() || entry < best) best = entry;
  }
  return best.empty() ? std::string() : folder + best;
}

}  // namespace

std::string UnitFileFor(std::string_view FileName) {
  const std::string file(FileName);
  const auto slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  if (const auto dot = name.find('.'); dot != std::string::npos) name.erase(dot);
  ShortStr unitName(name);
  UpperStr(unitName);
  const std::string existing = FindFileAnyCase(folder, unitName.Str() + ".pas");
  return existing.empty() ? folder + unitName.Str() + std::string(UnitExt) : existing;
}

ClockReading SystemClock() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[64];
  char time[64];
  std::strftime(date, sizeof date, "%x", &local);
  std::strftime(time, sizeof time, "%X", &local);
  return {date, time};
}

// ===========================================================================
// Entry

std::uint16_t LumbEngine::ConvertHeader(std::string_view FileName, bool Explicit) {
  // What this header's text is stays with this conversion.
  struct TextKindReset {
    ~TextKindReset() { Utf8Text = false; }
  } textKindReset;
  StartConversion(FileName, Explicit);
  try {
    if (!OpenConversionFiles()) return ResultCode;
    WriteUnitHeader();
    PreprocessLine();   // pass 1
    DeclarationPass();  // pass 2
    if (IsExplicit)
      WriteExplicitImports();
    else
      WriteImplicitImports();
    SectionPass();
  } catch (...) {
    AbandonConversion();
    throw;
  }
  return ResultCode;
}

void LumbEngine::StartConversion(std::string_view FileName, bool Explicit) {
  ResultCode = ResultConverted;
  IsExplicit = Explicit;
  SourceName = std::string(FileName);
  // What one header leaves behind (an unclosed comment, a stop marker
  // without its start marker) must not reach the next one.
  InComment = false;
  Active = true;
  createdFiles_.clear();
  HeaderName.clear();
  headerLineNo_ = 0;
  cutLines_.clear();
  Utf8Text = false;
}

bool LumbEngine::OpenConversionFiles() {
  CurLine = SourceName;
  const auto slash = SourceName.rfind('/');
  FilePath = slash == std::string::npos ? std::string() : SourceName.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? SourceName : SourceName.substr(slash + 1);
  if (const auto dot = name.find('.'); dot != std::string::npos) name.erase(dot);
  UnitName = name;
  UpperStr(UnitName);

  // The chosen file itself when it is the header (two headers may differ
  // only in case); otherwise NAME.h, found as the unit is found.
  const std::string chosen = slash == std::string::npos ? SourceName : SourceName.substr(slash + 1);
  bool opened = false;
  if (SameIgnoringCase(chosen, UnitName.Str() + ".h")) {
    HeaderName = SourceName;
    opened = HeaderFile.TryReset(HeaderName);
  }
  if (!opened) {
    HeaderName = FindFileAnyCase(FilePath, UnitName.Str() + ".h");
    if (HeaderName.empty()) HeaderName = WorkingFile(".h");
    opened = HeaderFile.TryReset(HeaderName);
  }
  if (!opened) {
    ResultCode = ResultNoHeader;
    return false;
  }

  UnitFileName = FindFileAnyCase(FilePath, UnitName.Str() + ".pas");
  if (!UnitFileName.empty()) {
    // A unit that is a named pipe, a device or a loop of links could never
    // be replaced: say so now rather than after the question and the work.
    struct stat st {};
    const bool known = ::stat(UnitFileName.c_str(), &st) == 0;
    if ((!known && errno == ELOOP) || (known && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
      if (!known) RaiseIOError(ELOOP, "replacing", UnitFileName, std::system_category().message(ELOOP));
      RaiseIOError(EINVAL, "replacing", UnitFileName, NotRegularFileReason(st.st_mode));
    }
    const OverwriteAnswer answer =
        AskOverwrite ? AskOverwrite(OverwriteQuestion, OverwriteCaption) : OverwriteAnswer::No;
    if (answer != OverwriteAnswer::Yes) {
      HeaderFile.CloseQuietly();
      ResultCode = ResultUnitKept;
      return false;
    }
  } else {
    UnitFileName = WorkingFile(UnitExt);
  }

  CreateWorkingFile(Output, WorkingFile(UnitTextExt));
  return true;
}

void LumbEngine::WriteUnitHeader() {
  const ClockReading now = Clock ? Clock() : SystemClock();
  const std::string stars = "{" + std::string(BoxWidth - 2, '*') + "}";
  const std::string box = "{" + std::string(BoxWidth - 2, ' ') + "}";

  Output.WriteLn("unit " + UnitName.Str() + ";");
  Output.WriteLn(stars);
  Output.WriteLn(box);
  Output.WriteLn("{    This C DLL header file first (automatic) conversion generated by:     }");
  Output.WriteLn(BoxLine(BannerEngine));
  Output.WriteLn(BoxLine(BannerEdition));
  Output.WriteLn(box);
  Output.WriteLn("{    Generated Date: " + RightAligned(now.ShortDate, 10) + RightAligned("}", 45));
  Output.WriteLn("{    Generated Time: " + RightAligned(now.LongTime, 8) + RightAligned("}", 47));
  Output.WriteLn(box);
  Output.WriteLn(stars);
  Output.WriteLn();

  CreateWorkingFile(NamesFile, WorkingFile(NamesExt));
  CreateWorkingFile(TempFile, WorkingFile(TempExt));

  Output.WriteLn("interface");
  Output.WriteLn("uses");
  Output.WriteLn("{$IFDEF WIN32}");
  Output.WriteLn("  Windows;");
  Output.WriteLn("{$ELSE}");
  Output.WriteLn("  Wintypes, WinProcs;");
  Output.WriteLn("{$ENDIF}");
  Output.WriteLn();
}

void LumbEngine::CreateWorkingFile(TextFile& f, const std::string& name) {
  f.Rewrite(name);
  if (std::find(createdFiles_.begin(), createdFiles_.end(), name) == createdFiles_.end()) createdFiles_.push_back(name);
}

void LumbEngine::EraseWorkingFile(const std::string& name) {
  EraseFile(name);
  createdFiles_.erase(std::remove(createdFiles_.begin(), createdFiles_.end(), name), createdFiles_.end());
}

void LumbEngine::AbandonConversion() noexcept {
  for (TextFile* f : {&HeaderFile, &NamesFile, &TempFile, &Output, &Input}) f->CloseQuietly();
  for (const std::string& name : createdFiles_) std::remove(name.c_str());
  createdFiles_.clear();
}

// ===========================================================================
// File handovers around the post-pass

void LumbEngine::SectionPass() {
  StartSectionPass();
  GroupSections();
  FinishConversion();
}

void LumbEngine::StartSectionPass() {
  Output.WriteLn("end.");
  TempFile.Close();
  NamesFile.Close();
  EraseWorkingFile(WorkingFile(NamesExt));
  EraseWorkingFile(WorkingFile(TempExt));
  Output.Close();
  // The unit is gathered in memory and replaces the file only when it is
  // complete, so a failure never costs the old unit.
  Output.RewriteInMemory(UnitFileName);
  Input.Reset(WorkingFile(UnitTextExt));
}

void LumbEngine::FinishConversion() {
  Input.Close();
  EraseWorkingFile(WorkingFile(UnitTextExt));
  Output.Close();
  // As every file the programs replace: its mode, owner and symbolic link
  // kept, a unit the user may not write refused.
  try {
    WriteFileAtomic(UnitFileName, Output.Written());
  } catch (const FileWriteError& e) {
    Output.ForgetWritten();
    // The message says whether the old unit is still there as it was.
    const std::string note = e.OldFileNote();
    try {
      RaiseIOError(e.Code(), "replacing", UnitFileName, e.Reason());
    } catch (const LumbIOError& io) {
      if (note.empty()) throw;
      throw LumbIOError(io.Code(), std::string(io.what()) + "; " + note, io.File());
    }
  }
  Output.ForgetWritten();
}

}  // namespace lumbrik
